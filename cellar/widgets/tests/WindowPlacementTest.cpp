/*
 * Tests two helpers of WindowPlacement that need no real screen. clamp fits a saved placement onto
 * a list of screen rectangles, keeping a minimum size. fileUsable accepts a settings path only
 * when it names a plain file or nothing yet.
 */
#include "WindowPlacement.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class WindowPlacementTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void clamp_data();
    void clamp();
    void onlyPlainFilesAreUsable();
};

void WindowPlacementTest::clamp_data()
{
    QTest::addColumn<qint64>("left");
    QTest::addColumn<qint64>("top");
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side: 1366 x 738 available on the left, 1920 x 1080 on the right.
    QTest::newRow("a placement on the screen stays")
        << qint64(100) << qint64(50) << qint64(700) << qint64(400) << QRect(100, 50, 700, 400);
    // The width is cut to the left screen's 1366, and left moves from 10 to 0 to keep the window
    // on it.
    QTest::newRow("largest width the file can hold")
        << qint64(10) << qint64(10) << qint64(2147483647) << qint64(400) << QRect(0, 10, 1366, 400);
    QTest::newRow("both sizes huge") << qint64(0) << qint64(0) << qint64(2147483647) << qint64(2147483647)
                                     << QRect(0, 0, 1366, 738);
    // Left 1500 lies on the second screen, so its 1920 x 1080 bounds the size.
    QTest::newRow("huge on the second screen takes that screen's size")
        << qint64(1500) << qint64(0) << qint64(99999999999LL) << qint64(5000) << QRect(1366, 0, 1920, 1080);
    // 1200 + 700 passes 1366, so left becomes 1366 - 700 = 666; 600 + 400 passes 738, so top
    // becomes 738 - 400 = 338.
    QTest::newRow("hanging off the right edge moves in")
        << qint64(1200) << qint64(600) << qint64(700) << qint64(400) << QRect(666, 338, 700, 400);
    // A point on no screen goes to the first one; top becomes 738 - 600 = 138.
    QTest::newRow("far away lands on the first screen")
        << qint64(-2147483648LL) << qint64(2147483647) << qint64(800) << qint64(600)
        << QRect(0, 138, 800, 600);
    // Sizes below the minimum passed in are raised to 600 x 200.
    QTest::newRow("zero or negative sizes take the minimum")
        << qint64(10) << qint64(10) << qint64(-5) << qint64(0) << QRect(10, 10, 600, 200);
}

void WindowPlacementTest::clamp()
{
    QFETCH(qint64, left);
    QFETCH(qint64, top);
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(QRect, expected);
    const QList<QRect> screens{QRect(0, 0, 1366, 738), QRect(1366, 0, 1920, 1080)};
    QCOMPARE(WindowPlacement::clamp(left, top, width, height, screens, QSize(600, 200)), expected);
    // Without a screen to measure, the size is still bounded.
    const QRect bare = WindowPlacement::clamp(left, top, width, height, {}, QSize(600, 200));
    QVERIFY(bare.width() <= 16384 && bare.height() <= 16384);
    QVERIFY(bare.width() >= 600 && bare.height() >= 200);
}

void WindowPlacementTest::onlyPlainFilesAreUsable()
{
    QTemporaryDir dir;
    // A path that does not exist yet counts as usable.
    QVERIFY(WindowPlacement::fileUsable(dir.filePath(QStringLiteral("absent.ini"))));
    QFile plain(dir.filePath(QStringLiteral("form.ini")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(WindowPlacement::fileUsable(plain.fileName()));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.ini")));
    QVERIFY(!WindowPlacement::fileUsable(dir.filePath(QStringLiteral("folder.ini"))));
    const QString fifo = dir.filePath(QStringLiteral("pipe.ini"));
    // mkfifo needs a POSIX system; a named pipe must be refused just like a folder.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!WindowPlacement::fileUsable(fifo));
}

QTEST_GUILESS_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
