#include "Housekeeping.h"
#include "HousekeepingFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace HousekeepingFiles;

// What a copy killed in the middle of the housekeeping leaves behind, and the next start clears.
class HousekeepingCrashTest : public HousekeepingFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void staleTemporariesAreRemoved();
    void crashLeavesValidCellarAndBackup_data();
    void crashLeavesValidCellarAndBackup();
};

void HousekeepingCrashTest::init()
{
    makeFolder();
}

void HousekeepingCrashTest::staleTemporariesAreRemoved()
{
    makeCellar(m_dir->path(), 2);
    // Left by copies that were killed (an older version's compaction copies among them).
    writeFile(m_dir->filePath(QStringLiteral("mdbAbC123.tmp")), QByteArray(8192, 's'));
    writeFile(m_dir->filePath(QStringLiteral("mdbAbC123.tmp-journal")), "j");
    writeFile(m_dir->filePath(QStringLiteral("mdbZZZZZZ.tmp-journal")), "orphan journal");
    // Being written by a copy that runs right now: it holds the file's lock.
    const QString held = m_dir->filePath(QStringLiteral("mdbHeLd00.tmp"));
    writeFile(held, "busy");
    QFile holder(held);
    QVERIFY(holder.open(QIODevice::ReadOnly));
    QCOMPARE(::flock(holder.handle(), LOCK_EX), 0);
    // Not of the program's naming.
    writeFile(m_dir->filePath(QStringLiteral("mdb-notes.tmp")), "mine");
    writeFile(m_dir->filePath(QStringLiteral("mdbAbC1234.tmp")), "mine too");

    QCOMPARE(Housekeeping(m_dir->path()).run().outcome, Outcome::Done);
    QCOMPARE(tempFiles(m_dir->path()),
             (QStringList{QStringLiteral("mdb-notes.tmp"), QStringLiteral("mdbAbC1234.tmp"),
                          QStringLiteral("mdbHeLd00.tmp")}));
    holder.close();
    QCOMPARE(Housekeeping(m_dir->path()).removeStaleTemporaries(), 1);
}

void HousekeepingCrashTest::crashLeavesValidCellarAndBackup_data()
{
    QTest::addColumn<QString>("point");
    QProcess steps;
    steps.start(QStringLiteral(CRASH_HELPER_PATH), {QStringLiteral("--steps")});
    QVERIFY(steps.waitForFinished(60000));
    for (const QByteArray& step : steps.readAllStandardOutput().split('\n'))
        if (!step.isEmpty())
            QTest::newRow(("after " + step).constData())
                << QStringLiteral("step:") + QString::fromLatin1(step);
    const char* const writes[][2] = {
        {"while writing the backup", "write:.tmp:2"},
        {"while journaling the compaction", "write:sorvena.mdb-journal:2"},
        {"at the compaction's first write", "write:sorvena.mdb:1"},
        {"in the middle of the compaction", "write:sorvena.mdb:4"},
    };
    for (const auto& w : writes)
        QTest::newRow(w[0]) << QString::fromLatin1(w[1]);
}

void HousekeepingCrashTest::crashLeavesValidCellarAndBackup()
{
    QFETCH(QString, point);
    makeCellar(m_dir->path(), 300);
    makeCellarAt(m_dir->filePath(QStringLiteral("older.mdb")), 250);
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("older.mdb")), m_backup));

    QProcess helper;
    helper.start(QStringLiteral(CRASH_HELPER_PATH), {m_dir->path(), point});
    QVERIFY(helper.waitForFinished(60000));
    // The point was reached: the helper did not get to the end.
    QCOMPARE(helper.exitStatus(), QProcess::CrashExit);

    // Whatever the point, the cellar under its name is whole, and so is a backup.
    Housekeeping keeping(m_dir->path());
    const Housekeeping::Report cellar = keeping.diagnose();
    QVERIFY2(cellar.outcome == Outcome::Done, qPrintable(describe(cellar)));
    QCOMPARE(cardCount(m_db), 300);
    QVERIFY(keeping.backupIsValid());
    QVERIFY(QList<int>({250, 300}).contains(cardCount(m_backup)));

    // The next start finishes the work and leaves nothing of the killed one behind.
    const Housekeeping::Report next = keeping.run();
    QVERIFY2(next.outcome == Outcome::Done || next.outcome == Outcome::UpToDate, qPrintable(describe(next)));
    QCOMPARE(cardCount(m_backup), 300);
    QCOMPARE(cardCount(m_db), 300);
    QVERIFY2(tempFiles(m_dir->path()).isEmpty(), qPrintable(tempFiles(m_dir->path()).join(u' ')));
    QVERIFY(!QFileInfo::exists(m_db + QStringLiteral("-journal")));
}

QTEST_GUILESS_MAIN(HousekeepingCrashTest)
#include "HousekeepingCrashTest.moc"
