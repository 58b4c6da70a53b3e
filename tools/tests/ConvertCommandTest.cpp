/*
 * Tests the convert command in two ways: called in-process on Access files built by
 * AccessCellarFixture, and run as a separate tool process that is stopped by a signal
 * mid-conversion. The table-driven statuses case checks the exit status, the text on the matching
 * stream and how many files remain in the target folder. stoppedMidway waits for the hidden
 * temporary cellar to appear, sends the signal, and checks that no process naming the folder
 * survives and which leftovers remain. It then checks that a fresh conversion into the same folder
 * still succeeds. initTestCase builds one large Access file that every stoppedMidway row reuses.
 */
#include "ConvertCommand.h"
#include "AccessCellarFixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <sstream>

namespace {
// Includes hidden and system entries so a dot-named temporary cellar counts as a leftover. Sorting
// by name keeps comparisons against a QStringList stable.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Processes whose command line names the folder: the tool and its converter child.
int processesNaming(const QString& folder)
{
    // Scans Linux /proc, where each numeric directory is a process and its cmdline file holds the
    // arguments NUL-separated. A plain byte search therefore finds the folder inside any single
    // argument.
    int found = 0;
    // encodeName gives the path in the local file-name encoding, which is how the bytes appear in
    // cmdline.
    const QByteArray needle = QFile::encodeName(folder);
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        bool number = false;
        // Non-numeric entries such as self or sys are not processes and are skipped.
        it.fileName().toLongLong(&number);
        if (!number)
            continue;
        QFile cmdline(it.filePath() + QStringLiteral("/cmdline"));
        // A process that exits between the listing and the open fails the open and is simply not
        // counted.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            ++found;
    }
    return found;
}
} // namespace

class ConvertCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void statuses_data();
    void statuses();
    void stoppedMidway_data();
    void stoppedMidway();

private:
    // Lives as long as the test object, so m_big stays valid for every stoppedMidway row.
    QTemporaryDir m_dir;
    QString m_big;
};

void ConvertCommandTest::initTestCase()
{
    // Big enough that the conversion runs for a while.
    m_big = m_dir.filePath(QStringLiteral("big.mdb"));
    // The last size given here is what the rerun in stoppedMidway expects back as "Copiato :
    // 200000 Movimenti".
    QVERIFY(AccessCellarFixture::make(QStringLiteral("plain"), m_big, 20, 200000));
}

void ConvertCommandTest::statuses_data()
{
    QTest::addColumn<QString>("fixture");  // empty: no Access file made
    QTest::addColumn<bool>("cellarThere"); // DIR already holds a cellar
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text"); // on stdout for 0, on stderr otherwise
    QTest::newRow("converted") << "plain" << false << QStringList() << 0 << "Copiato : 300 Movimenti";
    QTest::newRow("cellar already there") << "plain" << true << QStringList() << 1 << "exists already";
    QTest::newRow("damaged") << "bad-causale" << false << QStringList() << 1 << "Causale is \"X\"";
    // An extra positional argument is a usage error (status 2), distinct from the 1 of a refused
    // or failed conversion.
    QTest::newRow("one argument too many") << "plain" << false << QStringList{"more"} << 2 << "usage:";
}

void ConvertCommandTest::statuses()
{
    QFETCH(QString, fixture);
    QFETCH(bool, cellarThere);
    QFETCH(QStringList, extra);
    QFETCH(int, status);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString access = dir.filePath(QStringLiteral("old.mdb"));
    QVERIFY(AccessCellarFixture::make(fixture, access));
    const QString target = dir.filePath(QStringLiteral("new"));
    QVERIFY(QDir().mkpath(target));
    // An empty sorvena.mdb is enough for the command to find an existing cellar and refuse to
    // overwrite it.
    if (cellarThere) {
        QFile f(target + QStringLiteral("/sorvena.mdb"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    std::ostringstream out, err;
    QCOMPARE(convertCommand(QStringList{access, target} + extra, out, err), status);
    // Success text is read from stdout and failure text from stderr.
    const QString said = QString::fromStdString(status == 0 ? out.str() : err.str());
    QVERIFY2(said.contains(text), qPrintable(said));
    if (status == 0)
        QVERIFY(said.endsWith(QStringLiteral("Created %1/sorvena.mdb\n").arg(target)));
    // A failure may leave nothing in the target, except the pre-made cellar, which must survive.
    // For example, the damaged row expects 0 files and the cellar-already-there row expects 1.
    QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), status == 0 || cellarThere ? 1 : 0);
}

void ConvertCommandTest::stoppedMidway_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void ConvertCommandTest::stoppedMidway()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("new"));
    QVERIFY(QDir().mkpath(target));
    QProcess tool;
    // A real child process is needed so a signal can end it mid-run; TOOL_PATH names the built
    // tool.
    tool.start(QStringLiteral(TOOL_PATH), {QStringLiteral("convert"), m_big, target});
    QVERIFY(tool.waitForStarted());
    // The temporary cellar is there: the conversion is under way.
    QElapsedTimer timer;
    timer.start();
    bool underWay = false;
    // Polls every 2 ms for up to 60 s and stops early if the tool exits. The short interval lets
    // the signal land while copying is still going on.
    while (!underWay && timer.elapsed() < 60000 && tool.state() == QProcess::Running) {
        underWay = !QDir(target)
                        .entryList({QStringLiteral(".sorvena-convert-*.mdb")}, QDir::Files | QDir::Hidden)
                        .isEmpty();
        if (!underWay)
            QThread::msleep(2);
    }
    QVERIFY2(underWay, "the conversion ended before it could be stopped");
    ::kill(pid_t(tool.processId()), signal);
    QVERIFY(tool.waitForFinished(30000));
    // CrashExit is how QProcess reports a process ended by a signal, so this shows the signal, not
    // normal completion, ended the tool.
    QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
    // The converter child ends with the tool, however the tool ended.
    timer.restart();
    // The child may take a moment to follow its parent, so the count is polled for up to 10 s
    // before the strict comparison.
    while (processesNaming(target) > 0 && timer.elapsed() < 10000)
        QThread::msleep(20);
    QCOMPARE(processesNaming(target), 0);
    // Asked to end, the tool removes its half-made file on the way out; killed outright, it cannot,
    // and the next conversion in the folder does.
    if (signal != SIGKILL)
        QVERIFY2(filesIn(target).isEmpty(), qPrintable(filesIn(target).join(QLatin1Char(' '))));
    else
        QVERIFY(!filesIn(target).isEmpty());
    // The rerun goes in-process on the same folder and must deal with whatever the signal left,
    // ending with exactly one sorvena.mdb.
    std::ostringstream out, err;
    QCOMPARE(convertCommand(QStringList{m_big, target}, out, err), 0);
    QCOMPARE(filesIn(target), QStringList{"sorvena.mdb"});
    const QString said = QString::fromStdString(out.str());
    // The notice about a leftover file is expected only after SIGKILL, since the other signals
    // leave no file to report.
    QCOMPARE(said.contains(QStringLiteral("lasciato da una conversione interrotta")), signal == SIGKILL);
    QVERIFY2(said.contains(QStringLiteral("Copiato : 200000 Movimenti")), qPrintable(said));
}

QTEST_GUILESS_MAIN(ConvertCommandTest)
#include "ConvertCommandTest.moc"
