/*
 * One test runs 30 kills of the crash helper on a 40-card cellar with a fixed seed, killing up to
 * 200 ms after the helper is ready. Every kill must leave the cellar consistent.
 */
#include "CrashTrials.h"

#include <QtTest>

class MovementCrashTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedAtAnyMomentTheCellarStaysConsistent();
};

void MovementCrashTest::killedAtAnyMomentTheCellarStaysConsistent()
{
    const CrashTrials::Result r = CrashTrials::run(QStringLiteral(HELPER_PATH), 30, 40, 20261217, 200);
    qInfo("%d kills, %lld movements", r.trials, r.movements);
    // Fewer than 30 trials means a helper failed to start and the trials stopped early.
    QCOMPARE(r.trials, 30);
    QVERIFY2(r.inconsistent == 0, qPrintable(r.problems.join(QLatin1Char('\n'))));
    // Movements really happened between the kills, or the check above proves nothing.
    QVERIFY(r.movements > 30);
}

QTEST_GUILESS_MAIN(MovementCrashTest)
#include "MovementCrashTest.moc"
