#include "Housekeeping.h"
#include "CellarProblemText.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "FaultyDisk.h"
#include "ProgressSink.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = Housekeeping::Outcome;
using Problem = Housekeeping::Problem;

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A cellar with some cards, and free pages left by deleted ones for the compaction to remove. The
// deleted cards were the first ones, so that the free pages lie before pages still in use and the
// compaction has pages to move.
void makeCellarAt(const QString& path, int cards, bool freePages = true)
{
    CellarSchema::createDatabase(path);
    Database db;
    db.setFileName(path);
    db.open();
    db.transaction();
    const int extra = freePages ? 300 : 0;
    for (int i = 0; i < cards + extra; ++i)
        db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Note) VALUES (?, ?)"),
                {QStringLiteral("Wine %1").arg(i), QString(90, QLatin1Char('n'))});
    db.exec(QStringLiteral("DELETE FROM Schede WHERE ID <= ?"), {extra});
    db.commit();
    db.close();
}

void makeCellar(const QString& folder, int cards, bool freePages = true)
{
    makeCellarAt(QDir(folder).filePath(CellarSchema::fileName()), cards, freePages);
}

// The cellar as versions before the in-place compaction made it, with free pages.
void makeOlder(const QString& path)
{
    Database db;
    db.setFileName(path);
    db.open();
    db.exec(QStringLiteral("PRAGMA auto_vacuum=NONE"));
    db.exec(QStringLiteral("VACUUM"));
    db.exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO Schede (Descrizione, Note) SELECT 'Extra', printf('%.90c', 'n') FROM n"));
    db.exec(QStringLiteral("DELETE FROM Schede WHERE Descrizione = 'Extra'"));
    db.close();
}

// Answers Stop at the first report once armed, as a user pressing Stop then would.
struct StopWhenArmed : ProgressSink
{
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

int cardCount(const QString& path)
{
    Database db;
    db.setFileName(path);
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("SELECT count(*) FROM Schede"));
    const int n = q.next() ? q.value(0).toInt() : -1;
    q.finish();
    db.close();
    return n;
}

int pragma(const QString& path, const char* name)
{
    Database db;
    db.setFileName(path);
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
    const int n = q.next() ? q.value(0).toInt() : -1;
    q.finish();
    db.close();
    return n;
}

QStringList tempFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("mdb*")}, QDir::Files);
}

struct stat statOf(const QString& path, bool follow = true)
{
    struct stat st
    {
    };
    if (follow)
        ::stat(QFile::encodeName(path).constData(), &st);
    else
        ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QString describe(const Housekeeping::Report& r)
{
    return QStringLiteral("outcome %1 problem %2 file %3 detail %4")
        .arg(int(r.outcome))
        .arg(int(r.problem))
        .arg(r.file, r.detail);
}

} // namespace

class HousekeepingTest : public QObject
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
    void databaseHeldElsewhereIsRefused();
    void unusableCellarIsLeftAlone_data();
    void unusableCellarIsLeftAlone();
    void readOnlyCellarIsLeftAlone();
    void nameTakenByAFolderOrPipe_data();
    void nameTakenByAFolderOrPipe();
    void filesFollowTheCellarsProtection();
    void firstBackupOnAFullDiskPromisesNone();
    void restoreKeepsTheDamagedFileAside();
    void staleTemporariesAreRemoved();
    void missingDatabaseIsNoError();
    void journalLeftByACrashIsRolledBack();
    void messageNamesFileReasonAndDetail();
    void crashLeavesValidCellarAndBackup_data();
    void crashLeavesValidCellarAndBackup();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_db;
    QString m_backup;
    QString m_marker;
};

void HousekeepingTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_db = m_dir->filePath(CellarSchema::fileName());
    m_backup = m_dir->filePath(CellarSchema::backupFileName());
    m_marker = m_dir->filePath(CellarSchema::markerFileName());
}

void HousekeepingTest::cleanup()
{
    FaultyDisk::uninstall();
}

void HousekeepingTest::markerHeldOnlyByARunningProgram_data()
{
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("skipped");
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
    if (holder == QLatin1String("live pid")) {
        // A process id reused after a crash or a reboot, or one of another account's programs.
        writeFile(m_marker, QByteArray::number(qint64(::getppid())) + " Sorvena\n" +
                                QByteArray::number(qint64(::getpid())) + " Sorvena\n");
    } else {
        helper.start(QStringLiteral(CRASH_HELPER_PATH), {QStringLiteral("--hold"), m_dir->path()});
        QVERIFY(helper.waitForReadyRead(60000));
        QCOMPARE(helper.readLine().trimmed(), QByteArray("ready"));
        QVERIFY(QFileInfo::exists(m_marker));
        if (holder == QLatin1String("killed")) {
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
        QCOMPARE(QString::number(pragma(m_db, "auto_vacuum")), QStringLiteral("0"));
    }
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
    if (kind == QLatin1String("symlink")) {
        makeCellarAt(real, 6);
        QVERIFY(QFile::link(real, m_db));
    } else if (kind == QLatin1String("hardlink")) {
        makeCellar(m_dir->path(), 6);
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
    FaultyDisk::install([suffix, code](const std::string& file, int) {
        const bool hit = file.size() >= suffix.size() &&
                         file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0;
        return hit ? code : SQLITE_OK;
    });
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    FaultyDisk::uninstall();

    QVERIFY2(report.outcome == Outcome::Problem, qPrintable(describe(report)));
    QCOMPARE(int(report.problem), problem);
    QCOMPARE(report.file, backupReplaced ? m_db : m_backup);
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
    keeping.backupPagesPerStep = 1;
    StopWhenArmed stop;
    stop.copying = duringCopy;
    keeping.progress = &stop;
    keeping.afterStep = [&](const char* step) {
        if (!duringCopy && qstrcmp(step, "backup-renamed") == 0)
            stop.armed = true;
    };
    const Housekeeping::Report report = keeping.run();

    QVERIFY2(report.outcome == Outcome::Stopped, qPrintable(describe(report)));
    QVERIFY(!report.compacted);
    QCOMPARE(stop.refused, 1);
    // The cellar as it was, free pages and all; the backup as it was or a complete copy of the cellar.
    QCOMPARE(bytesOf(m_db), cellar);
    QVERIFY(pragma(m_db, "freelist_count") > 0);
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

void HousekeepingTest::databaseHeldElsewhereIsRefused()
{
    makeCellar(m_dir->path(), 2);
    const QByteArray before = bytesOf(m_db);
    {
        // Another program in the middle of writing, without the marker.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_db);
        QVERIFY(other.open());
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
        QVERIFY2(report.problem == Problem::InUse, qPrintable(describe(report)));
        QCOMPARE(report.file, m_db);
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(bytesOf(m_db), before);
    QVERIFY(!QFileInfo::exists(m_backup));
}

void HousekeepingTest::unusableCellarIsLeftAlone_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("problem");
    QTest::newRow("zero bytes") << "empty" << int(Problem::Empty);
    QTest::newRow("not a database") << "garbage" << int(Problem::NotADatabase);
    QTest::newRow("a database without the cellar's tables") << "foreign" << int(Problem::NotACellar);
    QTest::newRow("damaged pages") << "damaged" << int(Problem::Damaged);
    QTest::newRow("a table lacking a column") << "no column" << int(Problem::Incomplete);
    QTest::newRow("a column of another type") << "other type" << int(Problem::Incomplete);
}

void HousekeepingTest::unusableCellarIsLeftAlone()
{
    QFETCH(QString, content);
    QFETCH(int, problem);
    if (content == QLatin1String("empty")) {
        writeFile(m_db, QByteArray());
    } else if (content == QLatin1String("garbage")) {
        writeFile(m_db, QByteArray(4096, 'x'));
    } else if (content == QLatin1String("foreign")) {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        other.setDatabaseName(m_db);
        QVERIFY(other.open());
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE notes (x)")));
        other.close();
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else if (content == QLatin1String("no column") || content == QLatin1String("other type")) {
        makeCellar(m_dir->path(), 20, false);
        Database db;
        db.setFileName(m_db);
        db.open();
        if (content == QLatin1String("no column")) {
            db.exec(QStringLiteral("ALTER TABLE Schede DROP COLUMN Note"));
        } else {
            db.exec(QStringLiteral("DROP TABLE Giornale"));
            db.exec(
                QStringLiteral("CREATE TABLE Giornale (ID INTEGER PRIMARY KEY, Causale TEXT, Data TEXT, "
                               "Codice TEXT, Descrizione TEXT, Anno TEXT, Quantita TEXT, Prezzo_acq REAL, "
                               "Prezzo_ven REAL)"));
        }
        db.close();
    } else {
        makeCellar(m_dir->path(), 200, false);
        // Scribble over the middle of the file, where the cards' pages lie.
        QFile f(m_db);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(f.size() / 2));
        f.write(QByteArray(4096, '\x5a'));
    }
    makeCellarAt(m_dir->filePath(QStringLiteral("good.mdb")), 3);
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("good.mdb")), m_backup));
    const QByteArray cellar = bytesOf(m_db);
    const QByteArray backup = bytesOf(m_backup);

    Housekeeping keeping(m_dir->path());
    const Housekeeping::Report report = keeping.run();
    QVERIFY2(report.outcome == Outcome::Problem, qPrintable(describe(report)));
    QCOMPARE(int(report.problem), problem);
    QCOMPARE(report.file, m_db);
    QVERIFY(report.cellarUnusable());
    QCOMPARE(bytesOf(m_db), cellar);
    QCOMPARE(bytesOf(m_backup), backup);
    QVERIFY(tempFiles(m_dir->path()).isEmpty());
    QVERIFY(keeping.backupIsValid());
    QCOMPARE(int(keeping.diagnose().problem), problem);
    // What is missing is named.
    if (content == QLatin1String("no column"))
        QVERIFY2(report.detail.contains(QStringLiteral("'Schede'")) &&
                     report.detail.contains(QStringLiteral("Note")),
                 qPrintable(report.detail));
    if (content == QLatin1String("other type"))
        QVERIFY2(report.detail.contains(QStringLiteral("Quantita")), qPrintable(report.detail));
}

void HousekeepingTest::readOnlyCellarIsLeftAlone()
{
    makeCellar(m_dir->path(), 3);
    writeFile(m_backup, "old backup");
    QCOMPARE(::chmod(QFile::encodeName(m_db).constData(), 0444), 0);
    const QByteArray before = bytesOf(m_db);
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    QVERIFY2(report.problem == Problem::ReadOnly, qPrintable(describe(report)));
    QCOMPARE(report.file, m_db);
    QVERIFY(!report.cellarUnusable());
    QCOMPARE(bytesOf(m_db), before);
    QCOMPARE(statOf(m_db).st_mode & 0777, mode_t(0444));
    QCOMPARE(bytesOf(m_backup), QByteArray("old backup"));
    ::chmod(QFile::encodeName(m_db).constData(), 0644);
}

void HousekeepingTest::nameTakenByAFolderOrPipe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a pipe, which would block the reader") << "fifo";
}

void HousekeepingTest::nameTakenByAFolderOrPipe()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(CellarSchema::fileName()));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(m_db).constData(), 0600), 0);
    Housekeeping keeping(m_dir->path());
    for (const Housekeeping::Report& report : {keeping.run(), keeping.diagnose()}) {
        // Neither a permission problem nor a damaged cellar that a restore could write over.
        QVERIFY2(report.problem == Problem::NotAFile, qPrintable(describe(report)));
        QCOMPARE(report.file, m_db);
        QVERIFY(!report.cellarUnusable());
        QCOMPARE(CellarProblemText::key(report.problem), QStringLiteral("[FILE_NON_REGOLARE]"));
    }
    QVERIFY(!QFileInfo::exists(m_backup));
}

void HousekeepingTest::filesFollowTheCellarsProtection()
{
    // A group the cellar may be given: any other group for the administrator, else one of the runner's.
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        group = group == 65534 ? 100 : 65534;
    } else {
        gid_t groups[64];
        const int n = ::getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != ::getegid())
                group = groups[i];
    }
    if (group == ::getegid())
        QSKIP("the runner belongs to one group only");
    makeCellar(m_dir->path(), 4);
    const QByteArray name = QFile::encodeName(m_db);
    QCOMPARE(::chown(name.constData(), uid_t(-1), group), 0);
    QCOMPARE(::chmod(name.constData(), 0640), 0);

    Housekeeping keeping(m_dir->path());
    const Housekeeping::Report report = keeping.run();
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QCOMPARE(statOf(m_backup).st_gid, group);
    QCOMPARE(statOf(m_backup).st_mode & 0777, mode_t(0640));

    {
        Database db;
        db.setFileName(m_db);
        db.open();
        QCOMPARE(statOf(m_marker).st_gid, group);
        QCOMPARE(statOf(m_marker).st_mode & 0777, mode_t(0640));
    }

    writeFile(m_db, QByteArray(4096, 'x'));
    QString keptAs;
    QCOMPARE(keeping.restoreBackup(keptAs).outcome, Outcome::Done);
    QCOMPARE(statOf(keptAs).st_gid, group);
    QCOMPARE(statOf(keptAs).st_mode & 0777, mode_t(0640));
}

void HousekeepingTest::firstBackupOnAFullDiskPromisesNone()
{
    makeCellar(m_dir->path(), 3);
    FaultyDisk::install([](const std::string& file, int) {
        return file.size() > 4 && file.compare(file.size() - 4, 4, ".tmp") == 0 ? SQLITE_FULL : SQLITE_OK;
    });
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    FaultyDisk::uninstall();
    QVERIFY2(report.problem == Problem::DiskFull, qPrintable(describe(report)));
    QVERIFY(report.noBackup);
    QCOMPARE(CellarProblemText::key(report.problem, report.noBackup),
             QStringLiteral("[HK_DISCO_PIENO_SENZA_COPIA]"));
    const QString text = CellarProblemText::text(report, [](const QString& key) { return key; });
    QVERIFY2(text.contains(QStringLiteral("[HK_DISCO_PIENO_SENZA_COPIA]")), qPrintable(text));
}

void HousekeepingTest::restoreKeepsTheDamagedFileAside()
{
    writeFile(m_db, QByteArray(4096, 'x'));
    makeCellarAt(m_dir->filePath(QStringLiteral("good.mdb")), 3, false);
    QVERIFY(QFile::rename(m_dir->filePath(QStringLiteral("good.mdb")), m_backup));
    const QByteArray backup = bytesOf(m_backup);
    const ino_t inode = statOf(m_db).st_ino;

    Housekeeping keeping(m_dir->path());
    QString keptAs;
    const Housekeeping::Report report = keeping.restoreBackup(keptAs);
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QCOMPARE(bytesOf(keptAs), QByteArray(4096, 'x'));
    QVERIFY(QFileInfo(keptAs).fileName().startsWith(QStringLiteral("sorvena-damaged-")));
    QCOMPARE(statOf(m_db).st_ino, inode);
    QCOMPARE(cardCount(m_db), 3);
    QCOMPARE(bytesOf(m_backup), backup);
    // Put back, the cellar is the backup: the next start has nothing to do.
    QCOMPARE(keeping.run().outcome, Outcome::UpToDate);

    // A second restore keeps the earlier damaged copy too.
    writeFile(m_db, QByteArray(100, 'y'));
    QString second;
    QCOMPARE(keeping.restoreBackup(second).outcome, Outcome::Done);
    QVERIFY(second != keptAs);
    QCOMPARE(bytesOf(keptAs), QByteArray(4096, 'x'));
}

void HousekeepingTest::staleTemporariesAreRemoved()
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

void HousekeepingTest::missingDatabaseIsNoError()
{
    QCOMPARE(Housekeeping(m_dir->path()).run().outcome, Outcome::NoDatabase);
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void HousekeepingTest::journalLeftByACrashIsRolledBack()
{
    // A program ended in the middle of a transaction that had already written pages into the file:
    // the file and its journal are copied while the transaction is open.
    QTemporaryDir running;
    makeCellar(running.path(), 4);
    const QString live = running.filePath(CellarSchema::fileName());
    {
        QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
        writer.setDatabaseName(live);
        QVERIFY(writer.open());
        QSqlQuery q(writer);
        QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size=10")));
        QVERIFY(q.exec(QStringLiteral("BEGIN")));
        for (int i = 0; i < 3000; ++i)
            QVERIFY(q.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Note) VALUES ('half', '%1')")
                               .arg(QString(90, QLatin1Char('h')))));
        QVERIFY(QFile::copy(live, m_db));
        QVERIFY(QFile::copy(live + QStringLiteral("-journal"), m_db + QStringLiteral("-journal")));
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        writer.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("writer"));

    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    QVERIFY2(report.outcome == Outcome::Done, qPrintable(describe(report)));
    QCOMPARE(cardCount(m_backup), 4);
    QCOMPARE(cardCount(m_db), 4);
    QVERIFY(!QFileInfo::exists(m_db + QStringLiteral("-journal")));
}

void HousekeepingTest::messageNamesFileReasonAndDetail()
{
    Housekeeping::Report report;
    report.outcome = Outcome::Problem;
    report.problem = Problem::DiskFull;
    report.file = m_backup;
    report.detail = QStringLiteral("database or disk is full");
    const QString text = CellarProblemText::text(report, [](const QString& key) {
        return key == QLatin1String("[HK_DISCO_PIENO]") ? QStringLiteral("The disk is full.") : key;
    });
    QCOMPARE(text, QDir::toNativeSeparators(m_backup) +
                       QStringLiteral("\n\nThe disk is full.\n(database or disk is full)"));
    // Every problem has words of its own or the general ones.
    QCOMPARE(CellarProblemText::key(Problem::Other), QStringLiteral("[HK_ERRORE]"));
    QCOMPARE(CellarProblemText::key(Problem::NotACellar), CellarProblemText::key(Problem::NotADatabase));
}

void HousekeepingTest::crashLeavesValidCellarAndBackup_data()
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

void HousekeepingTest::crashLeavesValidCellarAndBackup()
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

QTEST_GUILESS_MAIN(HousekeepingTest)
#include "HousekeepingTest.moc"
