#include "DesignerFixture.h"
#include "DesignerWindowFixture.h"
#include "ScriptedDialogs.h"
#include "TestHost.h"

#include <DesignerActions.h>
#include <DesignerFiles.h>
#include <ReportDesigner.h>
#include <ToolbarFlow.h>

#include <QAction>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <functional>

// The designer's window itself: its title, its toolbars in a narrow window, its size kept from one
// opening to the next.
class DesignerWindowTest : public DesignerWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void titledByTheReportsName();
    void toolbarsWrapOnANarrowWindow_data();
    void toolbarsWrapOnANarrowWindow();
    void keepsItsSizeBetweenOpenings();
};

void DesignerWindowTest::init()
{
    openDesigner();
}

void DesignerWindowTest::cleanup()
{
    closeDesigner();
}

// A report shown without a file (the last print's) is titled by its name, until it becomes a file
// or another report is begun.
void DesignerWindowTest::titledByTheReportsName()
{
    QCOMPARE(m_designer->windowTitle(), QStringLiteral("[DES_UNTITLED][*] - [DES_TITLE]"));
    m_designer->setReport(designerFixture(), QStringLiteral("&Wine list..."));
    QCOMPARE(m_designer->windowTitle(), QStringLiteral("Wine list[*] - [DES_TITLE]"));
    m_designer->actions()->newReport->trigger();
    QCOMPARE(m_designer->windowTitle(), QStringLiteral("[DES_UNTITLED][*] - [DES_TITLE]"));
    m_designer->setReport(designerFixture(), QStringLiteral("Wine list"));
    QTemporaryDir dir;
    QVERIFY(m_designer->files()->saveTo(dir.filePath(QStringLiteral("mine.frf"))));
    QCOMPARE(m_designer->windowTitle(), QStringLiteral("mine.frf[*] - [DES_TITLE]"));
}

void DesignerWindowTest::toolbarsWrapOnANarrowWindow_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("available");
    QTest::addColumn<QList<int>>("rowStarts");
    QTest::newRow("all on one row") << QList<int>{300, 200, 400} << 1200 << QList<int>{};
    QTest::newRow("exactly full") << QList<int>{300, 200, 400} << 900 << QList<int>{};
    QTest::newRow("last wraps") << QList<int>{300, 200, 400} << 899 << QList<int>{2};
    QTest::newRow("one per row") << QList<int>{300, 200, 400} << 450 << QList<int>{1, 2};
    QTest::newRow("too wide alone keeps a row") << QList<int>{300, 1000, 100} << 500 << QList<int>{1, 2};
    QTest::newRow("hidden takes nothing") << QList<int>{0, 300, 200} << 500 << QList<int>{};
}

// The toolbars wrap onto rows instead of hiding their buttons when the window is narrow (a small screen
// at a large scale); each button stays in sight.
void DesignerWindowTest::toolbarsWrapOnANarrowWindow()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, available);
    QFETCH(QList<int>, rowStarts);
    QCOMPARE(ToolbarFlow::rowStarts(widths, available), rowStarts);

    const QList<QToolBar*> bars = m_designer->findChildren<QToolBar*>();
    QCOMPARE(bars.size(), 3);
    int widest = 0;
    for (QToolBar* bar : bars)
        widest = std::max(widest, bar->sizeHint().width());
    m_designer->resize(widest + 40, 500);
    QTRY_COMPARE(m_designer->width(), widest + 40);
    QCoreApplication::processEvents();
    QSet<int> rows;
    for (QToolBar* bar : bars) {
        rows.insert(bar->y());
        QVERIFY2(bar->geometry().right() < m_designer->width(), qPrintable(bar->objectName()));
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            QWidget* button = bar->widgetForAction(action);
            QVERIFY2(button && button->isVisible(), qPrintable(action->objectName()));
        }
    }
    QVERIFY(rows.size() > 1);
}

// The designer opens at the size it was closed at, within the screen; the first time it takes the
// whole screen.
void DesignerWindowTest::keepsItsSizeBetweenOpenings()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("form.ini"));
    const auto open = [&](const std::function<void(ReportDesigner&)>& whileOpen) {
        ReportDesigner designer(m_host.get(), m_dialogs.get());
        designer.setPlacementStore(ini);
        QTimer::singleShot(0, &designer, [&] {
            whileOpen(designer);
            designer.close();
        });
        designer.exec();
    };
    const QRect available = m_designer->screen()->availableGeometry();
    open([&](ReportDesigner& d) {
        QVERIFY(d.isMaximized());
        d.showNormal();
        d.resize(520, 380);
    });
    QSettings kept(ini, QSettings::IniFormat);
    QCOMPARE(kept.value(QStringLiteral("DESIGNER/Width")).toInt(), 520);
    open([&](ReportDesigner& d) {
        QVERIFY(!d.isMaximized());
        QCOMPARE(d.size(), QSize(520, 380));
        QVERIFY(available.contains(d.geometry()));
    });
    // A size larger than the screen, written by hand, is brought within it.
    {
        QSettings edit(ini, QSettings::IniFormat);
        edit.setValue(QStringLiteral("DESIGNER/Width"), 90000);
    }
    open([&](ReportDesigner& d) { QVERIFY(d.width() <= available.width()); });
}

QTEST_MAIN(DesignerWindowTest)
#include "DesignerWindowTest.moc"
