/*
 * Exercises Housekeeping::run on prepared folders: the backup copy and compaction in the normal
 * case, the in-use marker that makes a start skip the work, and the inode, mode and links a
 * compacted cellar keeps. It also covers what disk failures, a Stop through ProgressSink, and a
 * journal left by a crash leave on disk. FaultyDisk injects SQLite error codes into writes to
 * files matched by name suffix. cleanup uninstalls it so that a failed check cannot leave it
 * active for the next function. init gives each function a fresh folder, and several functions end
 * by checking that no mdb temporary or journal remains.
 */
#include "Housekeeping.h"
#include "CellarProblemText.h"
#include "CellarSchema.h"
#include "Database.h"
#include "FaultyDisk.h"
#include "HousekeepingFixture.h"
#include "ProgressSink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace HousekeepingFiles;

namespace {

// Answers Stop at the first report once armed, as a user pressing Stop then would.
struct StopWhenArmed : ProgressSink
{
    // Once armed, every call counts a refusal and returns false. It arms itself only when copying
    // is set and the report falls strictly between start and end, for example done 3 of total 10,
    // never at done 0 or done equal to total. With copying false, armed is set from outside.
    bool step(qint64 done, qint64 total) override
    {
        if (!armed && copying && done > 0 && total > done)
            armed = true;
        refused += armed ? 1 : 0;
        return !armed;
    }
    bool copying = false; // arm half-way through the backup copy
    bool armed = false;
    int refused = 0;
};

} // namespace

// The start-up backup copy and compaction, and what a failure or a stop half-way leaves.
class HousekeepingTest : public HousekeepingFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void markerHeldOnlyByARunningProgram_data();
    void markerHeldOnlyByARunningProgram();
    void backupReplacedAndDatabaseCompacted_data();
    void backupReplacedAndDatabaseCompacted();
    void cellarKeepsItsIdentity_data();
    void cellarKeepsItsIdentity();
    void noFreePagesNoCompaction();
    void unchangedCellarIsLeftAlone();
    void diskFailureLeavesBothFiles_data();
    void diskFailureLeavesBothFiles();
    void stopLeavesBothFiles_data();
    void stopLeavesBothFiles();
    void firstBackupOnAFullDiskPromisesNone();
    void missingDatabaseIsNoError();
    void journalLeftByACrashIsRolledBack();
};

void HousekeepingTest::init()
{
    makeFolder();
}

void HousekeepingTest::cleanup()
{
    FaultyDisk::uninstall();
}

void HousekeepingTest::markerHeldOnlyByARunningProgram_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("skipped");
    // Only a program that still has the cellar open makes run skip; a marker nobody holds is
    // treated as stale.
    QTest::newRow("held by a running program") << "running" << true;
    QTest::newRow("left by a program that was killed") << "killed" << false;
    QTest::newRow("naming a live process that holds nothing") << "live pid" << false;
}

void HousekeepingTest::markerHeldOnlyByARunningProgram()
{
    QFETCH(QString, holder);
    QFETCH(bool, skipped);
    makeCellar(m_dir->path(), 5);
    writeFile(m_backup, "old backup");
    QProcess helper;
    // The marker names the parent and this process, both alive, while no Database has the cellar
    // open. A live process id alone must not count as a holder.
    if (holder == QLatin1String("live pid")) {
        // A process id reused after a crash or a reboot, or one of another account's programs.
        writeFile(m_marker, QByteArray::number(qint64(::getppid())) + " Sorvena\n" +
                                QByteArray::number(qint64(::getpid())) + " Sorvena\n");
    } else {
        // The helper opens the cellar through Database and prints ready only after that, so the
        // marker exists once the line is read.
        helper.start(QStringLiteral(CRASH_HELPER_PATH), {QStringLiteral("--hold"), m_dir->path()});
        QVERIFY(helper.waitForReadyRead(60000));
        QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));
        QVERIFY(QFileInfo::exists(m_marker));
        if (holder == QLatin1String("killed")) {
            // QProcess::kill sends SIGKILL, which gives the helper no chance to remove its marker,
            // as after a real crash.
            helper.kill();
            QVERIFY(helper.waitForFinished(60000));
            QVERIFY2(QFileInfo::exists(m_marker), "a killed program leaves its marker behind");
        }
    }
    const QByteArray before = bytesOf(m_db);
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    if (skipped) {
        QCOMPARE(report.outcome, Outcome::Skipped);
        QCOMPARE(bytesOf(m_backup), QByteArray("old backup"));
        QCOMPARE(bytesOf(m_db), before);
        QVERIFY(QFileInfo::exists(m_marker));
        // The helper is killed only after the checks, so it held the cellar for the whole run.
        helper.kill();
        QVERIFY(helper.waitForFinished(60000));
    } else {
        // Nobody holds the marker: it is stale, it goes, and the backup and compaction are done.
        QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
        QVERIFY(!QFileInfo::exists(m_marker));
        QCOMPARE(cardCount(m_backup), 5);
    }
}

void HousekeepingTest::backupReplacedAndDatabaseCompacted_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("cellar that gives free pages back in place") << false;
    QTest::newRow("cellar made without that, rebuilt whole once") << true;
}

void HousekeepingTest::backupReplacedAndDatabaseCompacted()
{
    QFETCH(bool, older);
    makeCellar(m_dir->path(), 7);
    if (older) {
        makeOlder(m_db);
        // makeOlder leaves auto_vacuum at 0, so this row covers the whole rebuild rather than the
        // in-place compaction.
        QCOMPARE(QString::number(pragma(m_db, "auto_vacuum")), QStringLiteral("0"));
    }
    // This is a precondition: the cellar has free pages, so run has something to compact and
    // report.compacted can be true.
    QVERIFY(pragma(m_db, "freelist_count") > 0);
    writeFile(m_backup, "old backup");
    const qint64 sizeBefore = QFileInfo(m_db).size();

    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QVERIFY(report.compacted);

    QCOMPARE(cardCount(m_backup), 7);
    QCOMPARE(cardCount(m_db), 7);
    // The backup is the file as it was, free pages and all; the cellar lost them.
    QCOMPARE(QFileInfo(m_backup).size(), sizeBefore);
    QVERIFY(QFileInfo(m_db).size() < sizeBefore);
    QCOMPARE(pragma(m_db, "freelist_count"), 0);
    // From now on the free pages go back in place.
    QCOMPARE(pragma(m_db, "auto_vacuum"), 2);
    // run removes the marker it creates once it is done.
    QVERIFY(!QFileInfo::exists(m_marker));
    QVERIFY2(tempFiles(m_dir->path()).isEmpty(), qPrintable(tempFiles(m_dir->path()).join(u' ')));
}

void HousekeepingTest::cellarKeepsItsIdentity_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("mode 0664 stays") << "mode";
    QTest::newRow("symbolic link stays a link to the real file") << "symlink";
    QTest::newRow("hard link stays shared") << "hardlink";
}

void HousekeepingTest::cellarKeepsItsIdentity()
{
    QFETCH(QString, kind);
    QTemporaryDir elsewhere;
    const QString real = elsewhere.filePath(QStringLiteral("real.mdb"));
    // For the symlink row the real cellar lives in another folder and the cellar's name in the
    // test folder is a link to it. statOf follows the link, so before and after describe the real
    // file.
    if (kind == QLatin1String("symlink")) {
        makeCellarAt(real, 6);
        QVERIFY(QFile::link(real, m_db));
    } else if (kind == QLatin1String("hardlink")) {
        makeCellar(m_dir->path(), 6);
        // A second name for the same inode. After run, the link count and the other name's inode
        // show whether both names still share one file.
        QCOMPARE(::link(QFile::encodeName(m_db).constData(),
                        QFile::encodeName(m_dir->filePath("other.mdb")).constData()),
                 0);
    } else {
        makeCellar(m_dir->path(), 6);
        QCOMPARE(::chmod(QFile::encodeName(m_db).constData(), 0664), 0);
    }
    const struct stat before = statOf(m_db);
    const qint64 sizeBefore = before.st_size;

    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    QVERIFY2(report.outcome == Outcome::Done && report.compacted, qPrintable(describe(report)));

    const struct stat after = statOf(m_db);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_nlink, before.st_nlink);
    // Same inode but a smaller size: the file was shrunk in place rather than replaced by a new
    // one.
    QVERIFY(after.st_size < sizeBefore);
    QCOMPARE(cardCount(m_db), 6);
    if (kind == QLatin1String("symlink")) {
        QVERIFY(S_ISLNK(statOf(m_db, false).st_mode));
        QCOMPARE(QFileInfo(m_db).symLinkTarget(), real);
    }
    if (kind == QLatin1String("hardlink"))
        QCOMPARE(statOf(m_dir->filePath("other.mdb")).st_ino, before.st_ino);
    // The backup is readable by whoever may read the cellar.
    QCOMPARE(statOf(m_backup).st_mode & 0777, before.st_mode & 0777);
}

void HousekeepingTest::noFreePagesNoCompaction()
{
    // With freePages false there is nothing to compact. compacted stays false and the cellar's
    // bytes are unchanged, while a backup is still taken.
    makeCellar(m_dir->path(), 4, false);
    const QByteArray before = bytesOf(m_db);
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QVERIFY(!report.compacted);
    QCOMPARE(bytesOf(m_db), before);
    QCOMPARE(cardCount(m_backup), 4);
}

void HousekeepingTest::unchangedCellarIsLeftAlone()
{
    makeCellar(m_dir->path(), 5);
    QCOMPARE(Housekeeping(m_dir->path()).run().outcome, Outcome::Done);
    const QByteArray cellar = bytesOf(m_db);
    const QByteArray backup = bytesOf(m_backup);
    // The inode is recorded so that UpToDate can be shown to leave the backup file in place, not
    // recreated with equal bytes.
    const ino_t backupInode = statOf(m_backup).st_ino;

    // Nothing changed since: neither file is read or written again.
    QCOMPARE(Housekeeping(m_dir->path()).run().outcome, Outcome::UpToDate);
    QCOMPARE(statOf(m_backup).st_ino, backupInode);
    QCOMPARE(bytesOf(m_db), cellar);
    QCOMPARE(bytesOf(m_backup), backup);

    // A change to the cellar makes the next start take a new backup.
    {
        Database db;
        db.setFileName(m_db);
        db.open();
        // Any committed change to the cellar is enough to make the next run take a new backup,
        // which then holds the 6th card.
        db.exec(QStringLiteral("INSERT INTO Schede (Descrizione) VALUES ('Nuovo')"));
        db.close();
    }
    QCOMPARE(Housekeeping(m_dir->path()).run().outcome, Outcome::Done);
    QCOMPARE(cardCount(m_backup), 6);
}

void HousekeepingTest::diskFailureLeavesBothFiles_data()
{
    QTest::addColumn<QString>("failingFile");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("problem");
    QTest::addColumn<bool>("backupReplaced");
    // The failing file is named by suffix. A .tmp failure hits the backup being written, so the
    // old backup stays and the report names the backup. Failures on the cellar or its journal come
    // during compaction, after the new backup has replaced the old one, so the report names the
    // cellar.
    QTest::newRow("disk full while writing the backup")
        << ".tmp" << SQLITE_FULL << int(Problem::DiskFull) << false;
    QTest::newRow("disk error while writing the backup")
        << ".tmp" << SQLITE_IOERR_WRITE << int(Problem::DiskError) << false;
    QTest::newRow("disk full while compacting")
        << "sorvena.mdb" << SQLITE_FULL << int(Problem::DiskFull) << true;
    QTest::newRow("disk full while journaling the compaction")
        << "sorvena.mdb-journal" << SQLITE_FULL << int(Problem::DiskFull) << true;
}

void HousekeepingTest::diskFailureLeavesBothFiles()
{
    QFETCH(QString, failingFile);
    QFETCH(int, code);
    QFETCH(int, problem);
    QFETCH(bool, backupReplaced);
    makeCellar(m_dir->path(), 3);
    makeCellarAt(m_dir->filePath(QStringLiteral("older.mdb")), 2);
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("older.mdb")), m_backup));
    const QByteArray cellar = bytesOf(m_db);
    const QByteArray oldBackup = bytesOf(m_backup);

    const std::string suffix = failingFile.toStdString();
    // Every write to a matching file fails with the row's code; the write count is ignored.
    FaultyDisk::install([suffix, code](const std::string& file, int) {
        const bool hit = file.size() >= suffix.size() &&
                         file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
        return hit ? code : SQLITE_OK;
    });
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    // Uninstalled right after run, so the checks' own database opens below see a working disk.
    FaultyDisk::uninstall();

    QVERIFY2(report.outcome == Outcome::Problem, qPrintable(describe(report)));
    QCOMPARE(int(report.problem), problem);
    QCOMPARE(report.file, backupReplaced ? m_db : m_backup);
    // Whatever failed, the cellar is byte for byte what it was before run.
    QCOMPARE(bytesOf(m_db), cellar);
    QCOMPARE(cardCount(m_db), 3);
    if (backupReplaced)
        QCOMPARE(cardCount(m_backup), 3);
    else
        QCOMPARE(bytesOf(m_backup), oldBackup);
    QVERIFY2(tempFiles(m_dir->path()).isEmpty(), qPrintable(tempFiles(m_dir->path()).join(u' ')));
}

void HousekeepingTest::stopLeavesBothFiles_data()
{
    QTest::addColumn<bool>("duringCopy");
    QTest::newRow("half-way through the backup copy") << true;
    QTest::newRow("half-way through the compaction") << false;
}

void HousekeepingTest::stopLeavesBothFiles()
{
    QFETCH(bool, duringCopy);
    makeCellar(m_dir->path(), 200);
    makeOlder(m_db); // rebuilt whole: long enough to be stopped in the middle
    makeCellarAt(m_dir->filePath(QStringLiteral("older.mdb")), 2);
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("older.mdb")), m_backup));
    const QByteArray cellar = bytesOf(m_db);
    const QByteArray oldBackup = bytesOf(m_backup);

    Housekeeping keeping(m_dir->path());
    // One page per progress report gives many reports during the copy, so at least one falls
    // strictly between 0 and total and can arm the sink.
    keeping.backupPagesPerStep = 1;
    StopWhenArmed stop;
    stop.copying = duringCopy;
    keeping.progress = &stop;
    // For the compaction row, arming waits for the backup-renamed step, so the first refused
    // report comes from the compaction and the new backup is already in place.
    keeping.afterStep = [&](const char* step) {
        if (!duringCopy && qstrcmp(step, "backup-renamed") == 0)
            stop.armed = true;
    };
    const Housekeeping::Report report = keeping.run();

    QVERIFY2(report.outcome == Outcome::Stopped, qPrintable(describe(report)));
    QVERIFY(!report.compacted);
    // Exactly one report is refused, so run stops at the first false answer.
    QCOMPARE(stop.refused, 1);
    // The cellar as it was, free pages and all; the backup as it was or a complete copy of the cellar.
    QCOMPARE(bytesOf(m_db), cellar);
    QVERIFY(pragma(m_db, "freelist_count") > 0);
    // auto_vacuum still at 0 shows the rebuild never took effect in the cellar.
    QCOMPARE(pragma(m_db, "auto_vacuum"), 0);
    if (duringCopy)
        QCOMPARE(bytesOf(m_backup), oldBackup);
    else
        QCOMPARE(bytesOf(m_backup), cellar);
    QVERIFY2(tempFiles(m_dir->path()).isEmpty(), qPrintable(tempFiles(m_dir->path()).join(u' ')));
    QVERIFY(!QFileInfo::exists(m_db + QStringLiteral("-journal")));

    // The next start does what was left.
    keeping.progress = nullptr;
    QCOMPARE(int(keeping.run().outcome), int(Outcome::Done));
    QCOMPARE(pragma(m_db, "freelist_count"), 0);
    QCOMPARE(cardCount(m_backup), 200);
}

void HousekeepingTest::firstBackupOnAFullDiskPromisesNone()
{
    makeCellar(m_dir->path(), 3);
    // Only .tmp writes fail and no backup existed before, so after run there is no backup at all;
    // noBackup records that.
    FaultyDisk::install([](const std::string& file, int) {
        return file.size() > 4 && file.compare(file.size() - 4, 4, ".tmp") == 0 ? SQLITE_FULL : SQLITE_OK;
    });
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    FaultyDisk::uninstall();
    QVERIFY2(report.problem == Problem::DiskFull, qPrintable(describe(report)));
    QVERIFY(report.noBackup);
    // noBackup selects a different text key from DiskFull alone, so the message can say that no
    // copy exists.
    QCOMPARE(CellarProblemText::key(report.problem, report.noBackup),
             QStringLiteral("[HK_DISCO_PIENO_SENZA_COPIA]"));
    // The translator passed in returns each key unchanged, so the text is checked to contain the
    // key itself.
    const QString text = CellarProblemText::text(report, [](const QString& key) { return key; });
    QVERIFY2(text.contains(QStringLiteral("[HK_DISCO_PIENO_SENZA_COPIA]")), qPrintable(text));
}

void HousekeepingTest::missingDatabaseIsNoError()
{
    // On an empty folder run reports NoDatabase and creates nothing: no marker, backup or
    // temporary.
    QCOMPARE(Housekeeping(m_dir->path()).run().outcome, Outcome::NoDatabase);
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void HousekeepingTest::journalLeftByACrashIsRolledBack()
{
    // A program ended in the middle of a transaction that had already written pages into the file:
    // the file and its journal are copied while the transaction is open.
    QTemporaryDir running;
    // The cellar is built in a separate folder so the open writer below never touches the test
    // folder's files.
    makeCellar(running.path(), 4);
    const QString live = running.filePath(CellarSchema::fileName());
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(live);
        QVERIFY(writer.open());
        QSqlQuery q(writer);
        // A 10-page cache makes SQLite write changed pages into the file before the commit. The
        // copied file then holds uncommitted pages, and the journal holds their originals.
        QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size=10")));
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        // 3000 rows of about 100 bytes each are far more than 10 pages, so pages spill into the
        // file.
        for (int i = 0; i < 3000; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Note) VALUES ('half', '%1')")
                               .arg(QString(90, QLatin1Char('h')))));
        // File and journal are copied while the transaction is still open, giving the pair a
        // killed program would leave.
        QVERIFY(QFile::copy(live, m_db));
        QVERIFY(QFile::copy(live + QStringLiteral("-journal"), m_db + QStringLiteral("-journal")));
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        writer.close();
    }
    // The connection is removed only after the QSqlDatabase and query in the block above are gone.
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    // run has to roll the copied journal back first: both files then hold the 4 committed cards,
    // and the journal is gone.
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QCOMPARE(cardCount(m_backup), 4);
    QCOMPARE(cardCount(m_db), 4);
    QVERIFY(!QFileInfo::exists(m_db + QStringLiteral("-journal")));
}

QTEST_GUILESS_MAIN(HousekeepingTest)
#include "HousekeepingTest.moc"
