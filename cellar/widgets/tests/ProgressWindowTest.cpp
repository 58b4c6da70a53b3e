/*
 * Tests ProgressWindow, whose progress dialog appears only once work has run for showAfterMs. Each
 * test sleeps past that delay before the first step. It then checks what the dialog shows and how
 * Stop reaches the work through step and callback.
 */
#include "ProgressWindow.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QPointer>
#include <QThread>
#include <QtTest>
#include <memory>

// The window long work shows once it has run half a second, and its Stop.
class ProgressWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsWhereTheWorkIs_data();
    void showsWhereTheWorkIs();
    void stopIsHeardOnce();
};

void ProgressWindowTest::showsWhereTheWorkIs_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("value");
    QTest::newRow("end known") << qint64(420) << qint64(1000) << 1000 << 420;
    // Figures beyond int are scaled to a maximum of 1000: 3,000,000,000 of 4,000,000,000 gives
    // 750.
    QTest::newRow("large figures") << qint64(3'000'000'000) << qint64(4'000'000'000) << 1000 << 750;
    // A total of 0 means the end is unknown; a value of -1 skips the value check.
    QTest::newRow("end not known: a bar that runs to and fro") << qint64(5) << qint64(0) << 0 << -1;
}

void ProgressWindowTest::showsWhereTheWorkIs()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, maximum);
    QFETCH(int, value);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Cellar"));
    ProgressWindow progress(QStringLiteral("Exporting…"), QStringLiteral("&Stop"), &owner);
    // The extra 50 ms puts the first step clearly past the delay.
    QThread::msleep(ProgressWindow::showAfterMs + 50);
    QVERIFY(progress.step(done, total));
    QProgressDialog* window = progress.window();
    QVERIFY(window);
    QCOMPARE(window->labelText(), QStringLiteral("Exporting…"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Cellar"));
    QCOMPARE(window->maximum(), maximum);
    if (value >= 0)
        QCOMPARE(window->value(), value);
    QVERIFY(window->findChild<QPushButton*>());
    QCOMPARE(window->findChild<QPushButton*>()->text(), QStringLiteral("&Stop"));
}

void ProgressWindowTest::stopIsHeardOnce()
{
    auto progress =
        std::make_unique<ProgressWindow>(QStringLiteral("Working…"), QStringLiteral("&Stop"), nullptr);
    ProgressSink& sink = *progress; // as the work sees it
    QThread::msleep(ProgressWindow::showAfterMs + 50);
    QVERIFY(sink.step(1, 10));
    QPointer<QProgressDialog> window = progress->window();
    QVERIFY(window);
    // After cancel, each later step and the callback handed to the work answer false.
    window->cancel(); // what Stop and Esc do
    QVERIFY(!sink.step(2, 10));
    QVERIFY(progress->stopped());
    QVERIFY(!sink.callback()(3, 10)); // stays stopped
    progress.reset();
    QVERIFY(!window); // the window goes with the work
}

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
