/*
 * Runs short batches of KillTrials, each of which starts the real tool and kills it during print,
 * import or convert. Each trial must leave no damaged result. Each test first prepares input: a
 * demo cellar made by the tool, a complete V3 installation, or a fixture Access file. It then
 * requires the number of trials run to equal the number requested.
 */
#include "KillTrials.h"
#include "AccessCellarFixture.h"
#include "V3Installation.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// A few kills of each at a size that runs in seconds; `sorvena-bench print-kills --kills N` (and
// import-kills, convert-kills) runs the long ones.
class KillTrialsTest : public QObject
{
    Q_OBJECT
private:
    // Joins the recorded problems into the failure message, so a damaged trial says what went
    // wrong.
    static void verifyResult(const KillTrials::Result& r, int kills)
    {
        QVERIFY2(r.damaged == 0, qPrintable(r.problems.join(QLatin1Char('\n'))));
        QCOMPARE(r.trials, kills);
    }

private Q_SLOTS:
    void printKilledLeavesTheOlderPdfOrAWholeOne()
    {
        QTemporaryDir dir;
        QProcess demo;
        demo.start(QStringLiteral(TOOL_PATH), {QStringLiteral("demo"), dir.path()});
        // The demo cellar must exist before a print can be killed; 60 s covers making it.
        QVERIFY(demo.waitForFinished(60000) && demo.exitCode() == 0);
        verifyResult(KillTrials::print(QStringLiteral(TOOL_PATH), dir.path(), 6, 19), 6);
    }

    void importKilledLeavesAllOrNothing()
    {
        V3Installation inst;
        inst.makeComplete(400, 4000);
        verifyResult(KillTrials::import(QStringLiteral(TOOL_PATH), inst.oldFolder(), inst.databasePath(), 400,
                                        4000, 8, 19),
                     8);
    }

    void conversionKilledTakesItsChildAlong()
    {
        QTemporaryDir dir;
        const QString access = dir.filePath(QStringLiteral("old.mdb"));
        QString error;
        QVERIFY2(AccessCellarFixture::make(QStringLiteral("plain"), access, 300, 6000, &error),
                 qPrintable(error));
        const KillTrials::Result r = KillTrials::convert(QStringLiteral(TOOL_PATH), access, 6, 19);
        verifyResult(r, 6);
        // Beyond no damage, no trial may leave childLived above zero.
        QCOMPARE(r.childLived, 0);
    }
};

QTEST_GUILESS_MAIN(KillTrialsTest)
#include "KillTrialsTest.moc"
