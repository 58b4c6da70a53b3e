/*
 * Drives ImportCommandLine::run with argument lists and string streams standing for standard
 * output and error, over temporary old-program installations built by V3Installation. The cases
 * cover bad usage, a plain import, a cellar held by another process, file overwriting, failure
 * output, rows already in the cellar and the password option. Exit codes read as 0 for success, 1
 * for a failed import and 2 for a wrong command line. init empties the process-wide password list
 * before each case, so a password from one case cannot open another's files.
 */
#include "ImportCommandLine.h"
#include "ImportSequence.h"
#include "V3Installation.h"
#include "VolgaPasswordList.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <sstream>

namespace {
QStringList linesOf(const std::string& text)
{
    // Output ends with a newline, so splitting leaves an empty last item, dropped here so the
    // lists compare line for line.
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    // An unreadable or absent file yields a marker text that can never equal the expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class ImportCommandLineTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { VolgaPasswordList::instance().clear(); }
    void wrongCommandLine_data();
    void wrongCommandLine();
    void importsAndCreatesArchiveFolder();
    void importBesideAnOpenProgram_data();
    void importBesideAnOpenProgram();
    void overwritesOnlyWhenAsked_data();
    void overwritesOnlyWhenAsked();
    void failurePrintsErrorLines();
    void rowsAlreadyThereNeedAppend_data();
    void rowsAlreadyThereNeedAppend();
    void passwordOption_data();
    void passwordOption();
};

void ImportCommandLineTest::wrongCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("one folder") << QStringList{"old"};
    QTest::newRow("three folders") << QStringList{"a", "b", "c"};
    // --password needs a value after it; at the end of the list it is a usage error.
    QTest::newRow("password without value") << QStringList{"a", "b", "--password"};
    QTest::newRow("unknown option") << QStringList{"a", "b", "--force"};
}

void ImportCommandLineTest::wrongCommandLine()
{
    QFETCH(QStringList, args);
    std::ostringstream out, err;
    // Any usage error returns 2, writes nothing to standard output and prints exactly the usage
    // text to standard error.
    QCOMPARE(ImportCommandLine::run(args, out, err), 2);
    QVERIFY(out.str().empty());
    QCOMPARE(err.str(), std::string(ImportCommandLine::usage()));
}

void ImportCommandLineTest::importsAndCreatesArchiveFolder()
{
    V3Installation inst;
    inst.makeComplete(4, 6);
    inst.writeDocument(QStringLiteral("a.rtf"));
    inst.writeDocument(QStringLiteral("b.rtf"));

    std::ostringstream out, err;
    // The old folder comes with a trailing slash, which must still find the archive below it; on
    // the command line the archive folder is made without asking.
    QCOMPARE(ImportCommandLine::run({inst.oldFolder() + "/", inst.newFolder()}, out, err), 0);
    QCOMPARE(linesOf(out.str()),
             QStringList({"Copiato : 4 Schede vini", "Copiato : 6 Movimenti", "Copiato : 2 Files"}) +
                 ImportSequence::successLines());
    QVERIFY(err.str().empty());
    // Both documents land in the new archive folder, which the run created.
    QCOMPARE(QDir(inst.newArchive()).entryList(QDir::Files), (QStringList{"a.rtf", "b.rtf"}));
}

void ImportCommandLineTest::importBesideAnOpenProgram_data()
{
    QTest::addColumn<QString>("lister"); // who the in-use marker lists
    QTest::addColumn<bool>("told");
    QTest::newRow("a program that runs") << "running" << true;
    QTest::newRow("a program that ended without closing") << "ended" << false;
    QTest::newRow("this program itself") << "self" << false;
    QTest::newRow("a running process that holds no lock") << "unlocked" << false;
}

void ImportCommandLineTest::importBesideAnOpenProgram()
{
    QFETCH(QString, lister);
    QFETCH(bool, told);
    V3Installation inst;
    inst.makeComplete(4, 6);
    // The marker names a process; only the one that holds its lock has the cellar open.
    QFile marker(inst.newFolder() + QStringLiteral("/sorvena.ldb"));
    QProcess other;
    qint64 pid = 0;
    if (lister == QLatin1String("running")) {
        // flock takes a shared lock on the marker and prints held only once it has it, so waiting
        // for that output ensures the lock exists before the import looks.
        other.start(QStringLiteral("flock"),
                    {QStringLiteral("-s"), marker.fileName(), QStringLiteral("-c"), QStringLiteral("echo held; sleep 30")});
        QVERIFY(other.waitForReadyRead(10000));
        pid = other.processId();
    } else if (lister == QLatin1String("ended")) {
        other.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(other.waitForStarted());
        // The id of a process that is killed right after, so the marker names a dead process.
        pid = other.processId();
        other.kill();
        other.waitForFinished();
    } else if (lister == QLatin1String("unlocked")) {
        // A process id reused after a crash: the process runs, but has nothing open.
        pid = QCoreApplication::applicationPid() == 1 ? 2 : 1;
    } else {
        // The marker names this very process, which the import must not count as another program.
        pid = QCoreApplication::applicationPid();
    }
    QVERIFY(marker.open(QIODevice::Append));
    marker.write(QByteArray::number(pid) + " Sorvena\n");
    marker.close();

    std::ostringstream out, err;
    // The import goes on either way.
    QCOMPARE(ImportCommandLine::run({inst.oldFolder(), inst.newFolder()}, out, err), 0);
    const QStringList lines = linesOf(out.str());
    // Only a live lock holder produces the held line and the error text; a dead, own or lockless
    // entry passes silently.
    QCOMPARE(lines.contains(ImportSequence::heldLine(inst.newFolder())), told);
    QVERIFY(lines.contains(QStringLiteral("Copiato : 4 Schede vini")));
    QCOMPARE(QString::fromStdString(err.str()).contains(QLatin1String("is open in another program")), told);
    // The flock child would otherwise sleep on for up to 30 seconds.
    other.kill();
    other.waitForFinished();
}

void ImportCommandLineTest::overwritesOnlyWhenAsked_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("kept") << false << QByteArray("old");
    QTest::newRow("replaced") << true << QByteArray("new");
}

void ImportCommandLineTest::overwritesOnlyWhenAsked()
{
    QFETCH(bool, overwrite);
    QFETCH(QByteArray, content);
    V3Installation inst;
    inst.makeComplete(1, 1);
    // The old archive holds new and the new archive already has a.rtf with old, so the content
    // afterwards shows which one won.
    inst.writeDocument(QStringLiteral("a.rtf"), "new");
    QDir().mkpath(inst.newArchive());
    QFile old(inst.newArchive() + "/a.rtf");
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();

    QStringList args{inst.oldFolder(), inst.newFolder()};
    if (overwrite)
        args << QStringLiteral("--overwrite");
    std::ostringstream out, err;
    QCOMPARE(ImportCommandLine::run(args, out, err), 0);
    QCOMPARE(contentOf(inst.newArchive() + "/a.rtf"), content);
    // The document counts as copied whether or not it replaced the existing one.
    QVERIFY(linesOf(out.str()).contains(QStringLiteral("Copiato : 1 Files")));
    const QStringList errLines = linesOf(err.str());
    // Without --overwrite exactly one error line names the kept file by its full path; with it no
    // error line is written.
    QCOMPARE(errLines.size(), overwrite ? 0 : 1);
    if (!overwrite)
        QVERIFY(errLines.first().endsWith(inst.newArchive() + "/a.rtf"));
}

void ImportCommandLineTest::failurePrintsErrorLines()
{
    V3Installation inst; // no database in the new folder
    // Only the card file is written, so the run fails before any database is made.
    inst.writeCards(V3Installation::cardWriter());
    std::ostringstream out, err;
    // A failed import exits 1, prints the fixed failure lines and at least one error line, and
    // must not create the missing database.
    QCOMPARE(ImportCommandLine::run({inst.oldFolder(), inst.newFolder()}, out, err), 1);
    QCOMPARE(linesOf(out.str()), ImportSequence::failureLines());
    QVERIFY(!linesOf(err.str()).isEmpty());
    QVERIFY(!QFile::exists(inst.databasePath()));
}

void ImportCommandLineTest::rowsAlreadyThereNeedAppend_data()
{
    QTest::addColumn<bool>("append");
    QTest::newRow("refused") << false;
    QTest::newRow("--append") << true;
}

void ImportCommandLineTest::rowsAlreadyThereNeedAppend()
{
    QFETCH(bool, append);
    V3Installation inst;
    inst.makeComplete(3, 5);
    {
        std::ostringstream out, err;
        // The first run fills the cellar with 3 cards and 5 movements.
        QCOMPARE(ImportCommandLine::run({inst.oldFolder(), inst.newFolder()}, out, err), 0);
    }
    QStringList args{inst.oldFolder(), inst.newFolder()};
    if (append)
        args << QStringLiteral("--append");
    std::ostringstream out, err;
    // Without --append the second run exits 1 and leaves the counts at 3 and 5; with it the rows
    // are added again, giving 6 and 10.
    QCOMPARE(ImportCommandLine::run(args, out, err), append ? 0 : 1);
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), append ? 6 : 3);
    QCOMPARE(inst.rowCount(QStringLiteral("Giornale")), append ? 10 : 5);
    const QString message = QString::fromStdString(err.str());
    if (append) {
        QVERIFY(message.isEmpty());
        return;
    }
    // The refusal must give the counts found and name both ways on: rerunning with --append, or
    // making a new cellar with sorvena-tool newdb.
    for (const QString& part : {QStringLiteral("already holds 3 cards and 5 movements"),
                                QStringLiteral("--append"), QStringLiteral("sorvena-tool newdb")})
        QVERIFY2(message.contains(part), qPrintable(message));
}

void ImportCommandLineTest::passwordOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::newRow("right password") << QStringList{"--password", "caf\u00e8"} << 0;
    QTest::newRow("wrong password") << QStringList{"--password", "cafe"} << 1;
    QTest::newRow("no password, no dialog") << QStringList{} << 1;
}

void ImportCommandLineTest::passwordOption()
{
    QFETCH(QStringList, options);
    QFETCH(int, status);
    V3Installation inst;
    VolgaWriter cards = V3Installation::cardWriter();
    V3Installation::addCard(cards, {{"CODICE", std::string("P")}});
    cards.setPassword("caf\xe8"); // typed in the old program's code page
    inst.writeCards(cards);
    VolgaWriter journal = V3Installation::journalWriter();
    journal.setPassword("caf\xe8");
    inst.writeJournal(journal);
    inst.createDatabase();

    std::ostringstream out, err;
    // The right row passes U+00E8 and matches the stored bytes only once converted to the old code
    // page; plain e fails, and with no --password there is no dialog to ask, so the run exits 1.
    QCOMPARE(ImportCommandLine::run(QStringList{inst.oldFolder(), inst.newFolder()} + options, out, err),
             status);
    if (status != 0) {
        QCOMPARE(linesOf(out.str()), ImportSequence::failureLines());
        QVERIFY(QString::fromStdString(err.str()).contains(
            QStringLiteral("Invalid password. Table cannot be open")));
    }
}

QTEST_GUILESS_MAIN(ImportCommandLineTest)
#include "ImportCommandLineTest.moc"
