/*
 * Tests WindowSizeKeeper against the primary screen. A kept size may first be written into a
 * temporary form.ini. The keeper is then attached before a dialog shows, and the size shown is
 * checked. Last, the dialog is resized and hidden to check what the file saves.
 */
#include "WindowSizeKeeper.h"

#include <QDialog>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// A window opens in the size it was left in, always within the screen, and keeps it for the next time.
class WindowSizeKeeperTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sizeWithinTheScreen_data();
    void sizeWithinTheScreen();
};

void WindowSizeKeeperTest::sizeWithinTheScreen_data()
{
    // Expected sizes come from the real screen: a size too large shows 16 wide and 48 high smaller
    // than the available size.
    const QSize screen = QGuiApplication::primaryScreen()->availableSize();
    QTest::addColumn<QSize>("designed");
    QTest::addColumn<QSize>("kept"); // invalid: nothing in the file
    QTest::addColumn<QSize>("shown");
    QTest::newRow("designed size that fits") << QSize(300, 200) << QSize() << QSize(300, 200);
    QTest::newRow("designed larger than the screen")
        << screen + QSize(300, 300) << QSize() << screen - QSize(16, 48);
    QTest::newRow("kept size wins") << QSize(300, 200) << QSize(420, 260) << QSize(420, 260);
    QTest::newRow("kept on a larger screen") << QSize(300, 200) << screen * 2 << screen - QSize(16, 48);
}

void WindowSizeKeeperTest::sizeWithinTheScreen()
{
    QFETCH(QSize, designed);
    QFETCH(QSize, kept);
    QFETCH(QSize, shown);
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("form.ini"));
    // The scope makes QSettings write the file before the keeper reads it.
    if (kept.isValid()) {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("W/Width"), kept.width());
        settings.setValue(QStringLiteral("W/Height"), kept.height());
    }
    QDialog window;
    window.resize(designed);
    // Attached before show, so the kept size is applied as the window opens.
    WindowSizeKeeper::keep(&window, ini, QStringLiteral("W"));
    window.show();
    QCOMPARE(window.size(), shown);
    window.resize(shown - QSize(10, 10));
    // Hiding saves the size; the file is read back right after.
    window.hide();
    QSettings settings(ini, QSettings::IniFormat);
    QCOMPARE(QSize(settings.value(QStringLiteral("W/Width")).toInt(),
                   settings.value(QStringLiteral("W/Height")).toInt()),
             shown - QSize(10, 10));
}

QTEST_MAIN(WindowSizeKeeperTest)
#include "WindowSizeKeeperTest.moc"
