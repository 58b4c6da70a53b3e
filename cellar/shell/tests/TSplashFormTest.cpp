/*
 * Checks that the splash form, told when it appeared by an injected clock, passes its injected
 * sleeper only what remains of two seconds when hidden, and that its captions go through the given
 * translator.
 */
#include "TSplashForm.h"
#include "Clock.h"

#include <QLabel>
#include <QtTest>

namespace {
class FakeClock : public Clock
{
public:
    // A fixed instant; the test moves time on by assigning a later value here.
    QDateTime at = QDateTime(QDate(2010, 11, 12), QTime(9, 0));
    QDateTime now() const override { return at; }
};
} // namespace

class TSplashFormTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void waitsForTheRest_data();
    void waitsForTheRest();
    void translatesItsKeyLabels();
};

void TSplashFormTest::waitsForTheRest_data()
{
    QTest::addColumn<int>("shownForMs");
    QTest::addColumn<int>("expectedWaitMs");
    // Each row: 500 ms shown leaves 1500 ms to wait, 1999 leaves 1, and 2000 or more lead to no
    // sleeper call at all.
    QTest::newRow("quick start-up") << 500 << 1500;
    QTest::newRow("fraction of a millisecond dropped") << 1999 << 1;
    QTest::newRow("exactly two seconds") << 2000 << -1;
    QTest::newRow("slow start-up") << 3500 << -1;
}

void TSplashFormTest::waitsForTheRest()
{
    QFETCH(int, shownForMs);
    QFETCH(int, expectedWaitMs);
    FakeClock clock;
    TSplashForm splash;
    splash.setClock(&clock);
    // Stays -1 if hideSplash never calls the sleeper, which is what the rows of two seconds and
    // more expect.
    int waited = -1;
    splash.setSleeper([&](int ms) { waited = ms; });
    splash.showSplash();
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.shownAt(), clock.at);
    clock.at = clock.at.addMSecs(shownForMs);
    splash.hideSplash();
    QCOMPARE(waited, expectedWaitMs);
    QVERIFY(!splash.isVisible());
}

void TSplashFormTest::translatesItsKeyLabels()
{
    TSplashForm splash;
    splash.translateCaptions([](const QString& t) {
        return QString(t)
            .replace(QStringLiteral("[VERSIONE]"), QStringLiteral("Version"))
            .replace(QStringLiteral("[SPLASH]"), QStringLiteral("Cellar"));
    });
    QStringList texts;
    for (const char* name : {"Label1", "Label4", "Label2", "build_label"})
        texts << splash.findChild<QLabel*>(QLatin1String(name))->text();
    // The lambda has no replacement for the loading key, so Label2 keeps its key untouched.
    QCOMPARE(texts, (QStringList{"Cellar", "Version 04.02", "[CARICAMENTO]", "build 12.11.2010"}));
    QCOMPARE(splash.size(), QSize(313, 271));
}

QTEST_MAIN(TSplashFormTest)
#include "TSplashFormTest.moc"
