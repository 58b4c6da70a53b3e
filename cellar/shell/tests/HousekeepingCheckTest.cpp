/*
 * Checks that housekeeping refuses, and does not touch, a cellar it cannot use. The cases are a
 * cellar held by another connection, an empty file, a file that is not a database, and a database
 * without the cellar's tables. The rest are damaged pages, a missing or mistyped column, a
 * read-only file, and a name taken by a folder or pipe. Each test builds the folder with the
 * fixture's helpers, runs Housekeeping, and compares the report's problem and file. It then checks
 * that the cellar and backup bytes are unchanged. The last test checks how CellarProblemText turns
 * a report into the message text.
 */
#include "CellarProblemText.h"
#include "CellarSchema.h"
#include "Database.h"
#include "Housekeeping.h"
#include "HousekeepingFixture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace HousekeepingFiles;

// A cellar that is damaged, not a cellar, held by another program or not writable is left as it is
// and the report names the file and what is wrong.
class HousekeepingCheckTest : public HousekeepingFixture
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void databaseHeldElsewhereIsRefused();
    void unusableCellarIsLeftAlone_data();
    void unusableCellarIsLeftAlone();
    void readOnlyCellarIsLeftAlone();
    void nameTakenByAFolderOrPipe_data();
    void nameTakenByAFolderOrPipe();
    void messageNamesFileReasonAndDetail();
};

void HousekeepingCheckTest::init()
{
    makeFolder();
}

void HousekeepingCheckTest::databaseHeldElsewhereIsRefused()
{
    makeCellar(m_dir->path(), 2);
    const QByteArray before = bytesOf(m_db);
    {
        // Another program in the middle of writing, without the marker.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        other.setDatabaseName(m_db);
        QVERIFY(other.open());
        QSqlQuery q(other);
        // BEGIN IMMEDIATE takes SQLite's reserved lock, which blocks any other writer until the
        // transaction ends.
        QVERIFY(q.exec(QStringLiteral("BEGIN IMMEDIATE")));
        // Runs while the transaction is still open, so housekeeping meets the lock.
        const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
        QVERIFY2(report.problem == Problem::InUse, qPrintable(describe(report)));
        QCOMPARE(report.file, m_db);
        q.exec(QStringLiteral("ROLLBACK"));
        q.finish();
        other.close();
    }
    // Outside the block, so other and q are already destroyed and the connection is no longer in
    // use when its name is removed.
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    QCOMPARE(bytesOf(m_db), before);
    // A refused cellar gets no backup.
    QVERIFY(!QFileInfo::exists(m_backup));
}

void HousekeepingCheckTest::unusableCellarIsLeftAlone_data()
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

void HousekeepingCheckTest::unusableCellarIsLeftAlone()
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
        // The last handle is dropped before removeDatabase, so Qt does not report the connection
        // as still in use.
        other = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    } else if (content == QLatin1String("no column") || content == QLatin1String("other type")) {
        makeCellar(m_dir->path(), 20, false);
        Database db;
        db.setFileName(m_db);
        db.open();
        if (content == QLatin1String("no column")) {
            // Only one column goes; the tables stay, so the check has to find the missing column,
            // not a missing table.
            db.exec(QStringLiteral("ALTER TABLE Schede DROP COLUMN Note"));
        } else {
            // Giornale is rebuilt with Quantita declared TEXT, the column the detail is expected
            // to name.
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
    // A valid three-card backup is put in place, so the test also shows that a good backup does
    // not make housekeeping write over the unusable cellar.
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
    // No temporary files are left behind, whichever step stopped the run.
    QVERIFY(tempFiles(m_dir->path()).isEmpty());
    QVERIFY(keeping.backupIsValid());
    // diagnose reaches the same problem as run.
    QCOMPARE(int(keeping.diagnose().problem), problem);
    // What is missing is named.
    if (content == QLatin1String("no column"))
        QVERIFY2(report.detail.contains(QStringLiteral("'Schede'")) &&
                     report.detail.contains(QStringLiteral("Note")),
                 qPrintable(report.detail));
    if (content == QLatin1String("other type"))
        QVERIFY2(report.detail.contains(QStringLiteral("Quantita")), qPrintable(report.detail));
}

void HousekeepingCheckTest::readOnlyCellarIsLeftAlone()
{
    makeCellar(m_dir->path(), 3);
    writeFile(m_backup, "old backup");
    // Mode 0444 leaves the file readable but not writable.
    QCOMPARE(::chmod(QFile::encodeName(m_db).constData(), 0444), 0);
    const QByteArray before = bytesOf(m_db);
    const Housekeeping::Report report = Housekeeping(m_dir->path()).run();
    QVERIFY2(report.problem == Problem::ReadOnly, qPrintable(describe(report)));
    QCOMPARE(report.file, m_db);
    // A read-only cellar still counts as usable, unlike the unusable cases above.
    QVERIFY(!report.cellarUnusable());
    QCOMPARE(bytesOf(m_db), before);
    // Housekeeping does not change the file's mode back.
    QCOMPARE(statOf(m_db).st_mode & 0777, mode_t(0444));
    QCOMPARE(bytesOf(m_backup), QByteArray("old backup"));
    ::chmod(QFile::encodeName(m_db).constData(), 0644);
}

void HousekeepingCheckTest::nameTakenByAFolderOrPipe_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a pipe, which would block the reader") << "fifo";
}

void HousekeepingCheckTest::nameTakenByAFolderOrPipe()
{
    QFETCH(QString, kind);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir(m_dir->path()).mkdir(CellarSchema::fileName()));
    else
        QCOMPARE(::mkfifo(QFile::encodeName(m_db).constData(), 0600), 0);
    Housekeeping keeping(m_dir->path());
    // run and diagnose must both report the same problem.
    for (const Housekeeping::Report& report : {keeping.run(), keeping.diagnose()}) {
        // Neither a permission problem nor a damaged cellar that a restore could write over.
        QVERIFY2(report.problem == Problem::NotAFile, qPrintable(describe(report)));
        QCOMPARE(report.file, m_db);
        QVERIFY(!report.cellarUnusable());
        // The folder and the pipe map to the same message key.
        QCOMPARE(CellarProblemText::key(report.problem), QStringLiteral("[FILE_NON_REGOLARE]"));
    }
    QVERIFY(!QFileInfo::exists(m_backup));
}

void HousekeepingCheckTest::messageNamesFileReasonAndDetail()
{
    Housekeeping::Report report;
    report.outcome = Outcome::Problem;
    report.problem = Problem::DiskFull;
    report.file = m_backup;
    report.detail = QStringLiteral("database or disk is full");
    // Translation stub: only the disk-full key has words; every other key comes back unchanged.
    const QString text = CellarProblemText::text(report, [](const QString& key) {
        return key == QLatin1String("[HK_DISCO_PIENO]") ? QStringLiteral("The disk is full.") : key;
    });
    // The file in native separators, a blank line, the problem's words, then the detail in
    // parentheses on a line of its own.
    QCOMPARE(text, QDir::toNativeSeparators(m_backup) +
                       QStringLiteral("\n\nThe disk is full.\n(database or disk is full)"));
    // Every problem has words of its own or the general ones.
    QCOMPARE(CellarProblemText::key(Problem::Other), QStringLiteral("[HK_ERRORE]"));
    // NotACellar shares the words of NotADatabase.
    QCOMPARE(CellarProblemText::key(Problem::NotACellar), CellarProblemText::key(Problem::NotADatabase));
}

QTEST_GUILESS_MAIN(HousekeepingCheckTest)
#include "HousekeepingCheckTest.moc"
