/*
 * Puts sorvena-tool through repeated SIGKILL trials and judges the files each kill leaves behind.
 * Each of print, import and convert first times one uninterrupted run with timeOneRun, which also
 * checks the baseline output. It then loops, calling runAndKill with a delay from randomDelayUs,
 * and inspects the result with readAll and wholePdf, countRows or processesNaming. Every failure
 * goes through note into the shared Result, and figures turns that Result into text. A fixed seed
 * gives the same sequence of kill delays on each call.
 */
#include "KillTrials.h"

#include "DataSetError.h"
#include "Database.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <signal.h>

namespace {

// Outcome of one start of the tool; a start that fails within ten seconds leaves pid at 0 and
// finished false.
struct Run
{
    bool finished = false; // ended by itself before the kill
    // Stays -1 whenever the process did not end with a normal exit.
    int exitCode = -1;
    qint64 pid = 0;
};

// Starts the tool and kills it after delayUs, unless it ended first.
Run runAndKill(const QString& tool, const QStringList& args, qint64 delayUs)
{
    Run run;
    QProcess p;
    // Output is sent to the null device rather than collected, since no trial reads it.
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(tool, args);
    if (!p.waitForStarted(10000))
        return run;
    run.pid = p.processId();
    // A negative delay means no kill: wait without a timeout for the whole run.
    if (delayUs < 0) {
        p.waitForFinished(-1);
        run.finished = true;
        run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        return run;
    }
    QThread::usleep(quint64(delayUs));
    // The state check keeps the signal from going to a process that has already ended.
    if (p.state() == QProcess::Running && p.processId() > 0)
        ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(10000);
    // A process ended by SIGKILL reports CrashExit, so finished is true only when the tool exited
    // before the kill arrived.
    run.finished = p.exitStatus() == QProcess::NormalExit;
    run.exitCode = run.finished ? p.exitCode() : -1;
    return run;
}

// Measures one whole run; the kills then come between 0 and a fifth past that time.
double timeOneRun(const QString& tool, const QStringList& args, int* exitCode)
{
    QElapsedTimer t;
    t.start();
    const Run r = runAndKill(tool, args, -1);
    *exitCode = r.exitCode;
    return double(t.nsecsElapsed()) / 1e9;
}

qint64 randomDelayUs(QRandomGenerator& g, double runSeconds)
{
    // The span is 1.2 times the run time in microseconds, with a floor of 1000. For example, a 2.5
    // s run gives 3 000 000, and bounded draws delays in [0, 3 000 000).
    const qint64 span = std::max<qint64>(1000, qint64(runSeconds * 1.2e6));
    return qint64(g.bounded(quint64(span)));
}

void note(KillTrials::Result& r, int trial, const QString& problem)
{
    // Every call counts as damage, even when the same trial is noted twice. Only the first ten
    // texts are kept.
    ++r.damaged;
    if (r.problems.size() < 10)
        r.problems << QStringLiteral("kill %1: %2").arg(trial).arg(problem);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file yields an empty array, which wholePdf rejects.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool wholePdf(const QByteArray& bytes)
{
    // Trimming accepts trailing whitespace or a newline after the %%EOF marker.
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

// Counts of a cellar after the engine has rolled back what a kill left; problems when it is damaged.
QStringList countRows(const QString& path, qint64* cards, qint64* movements)
{
    QStringList problems;
    Database db;
    db.setFileName(path);
    try {
        db.open();
        // A sound database returns a single "ok" row; any other row is a problem.
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA integrity_check"));
        while (q.next())
            if (q.value(0).toString() != QLatin1String("ok"))
                problems << QStringLiteral("integrity: ") + q.value(0).toString();
        // Counts are written only if the query returns a row; otherwise the caller's values, such
        // as -1, stay in place.
        q = db.exec(QStringLiteral("SELECT (SELECT count(*) FROM Schede), (SELECT count(*) FROM Giornale)"));
        if (q.next()) {
            *cards = q.value(0).toLongLong();
            *movements = q.value(1).toLongLong();
        }
    } catch (const DataSetError& e) {
        problems << e.message();
    }
    // Close runs whether or not open or a query threw.
    db.close();
    return problems;
}

// Processes whose command line names path (the converter's child is started with the Access file).
QList<qint64> processesNaming(const QString& path)
{
    QList<qint64> out;
    // Encoded to the local 8-bit form so it compares with the raw bytes of /proc cmdline.
    const QByteArray needle = QFile::encodeName(path);
    // Only numeric entries under /proc are processes.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        const QByteArray cmdline = readAll(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // A process must name both the file and the converter, so unrelated readers of the file
        // are ignored.
        if (cmdline.contains(needle) && cmdline.contains("sorvena-access-convert"))
            out << pid;
    }
    return out;
}

} // namespace

KillTrials::Result KillTrials::print(const QString& toolPath, const QString& cellarDir, int kills,
                                     quint32 seed)
{
    Result result;
    QRandomGenerator g(seed);
    // The PDF lives in a temporary folder that is removed when the call returns.
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("list.pdf"));
    const QStringList args{QStringLiteral("print"), cellarDir, QStringLiteral("--item"), QStringLiteral("1"),
                           QStringLiteral("--pdf"), pdf};
    int exitCode = -1;
    result.runSeconds = timeOneRun(toolPath, args, &exitCode);
    const QByteArray older = readAll(pdf);
    // A failed baseline is noted as kill 0 and ends the call with trials at 0.
    if (exitCode != 0 || !wholePdf(older)) {
        note(result, 0, QStringLiteral("the print does not run to its end (exit %1)").arg(exitCode));
        return result;
    }
    for (int i = 1; i <= kills; ++i) {
        const Run run = runAndKill(toolPath, args, randomDelayUs(g, result.runSeconds));
        ++result.trials;
        if (run.finished)
            ++result.finished;
        const QByteArray now = readAll(pdf);
        // The output passes when it is byte for byte the baseline PDF or a whole new one; the
        // baseline stays the reference for every trial.
        if (now != older && !wholePdf(now))
            note(result, i,
                 QStringLiteral("%1 holds %2 bytes of a PDF that does not end").arg(pdf).arg(now.size()));
        else if (!QFileInfo::exists(pdf))
            note(result, i, QStringLiteral("%1 is gone").arg(pdf));
    }
    return result;
}

KillTrials::Result KillTrials::import(const QString& toolPath, const QString& oldDir,
                                      const QString& emptyCellar, qint64 cards, qint64 movements, int kills,
                                      quint32 seed)
{
    Result result;
    QRandomGenerator g(seed);
    QTemporaryDir work;
    const QString newDir = work.filePath(QStringLiteral("new"));
    const QString cellar = newDir + QStringLiteral("/sorvena.mdb");
    // removeRecursively must come first, because QFile::copy does not overwrite an existing file.
    // Each trial therefore starts from an empty cellar copy with an archivi folder.
    const auto fresh = [&] {
        QDir(newDir).removeRecursively();
        QDir().mkpath(newDir + QStringLiteral("/archivi"));
        QFile::copy(emptyCellar, cellar);
    };
    const QStringList args{QStringLiteral("import"), oldDir, newDir};
    fresh();
    int exitCode = -1;
    result.runSeconds = timeOneRun(toolPath, args, &exitCode);
    qint64 c = -1, m = -1;
    QStringList problems = countRows(cellar, &c, &m);
    // The baseline must match the caller's expected counts exactly before any kill is tried.
    if (exitCode != 0 || !problems.isEmpty() || c != cards || m != movements) {
        note(result, 0,
             QStringLiteral("the import does not run to its end (exit %1, %2 cards, %3 movements) %4")
                 .arg(exitCode)
                 .arg(c)
                 .arg(m)
                 .arg(problems.join(QStringLiteral("; "))));
        return result;
    }
    for (int i = 1; i <= kills; ++i) {
        fresh();
        const Run run = runAndKill(toolPath, args, randomDelayUs(g, result.runSeconds));
        ++result.trials;
        if (run.finished)
            ++result.finished;
        // Reset so a count that fails to read shows as -1 in the note.
        c = m = -1;
        problems = countRows(cellar, &c, &m);
        // With cards 120 and movements 3400, only 0/0 or 120/3400 pass; 120/0 is a partial import.
        const bool none = c == 0 && m == 0;
        const bool all = c == cards && m == movements;
        if (!problems.isEmpty() || !(none || all))
            note(result, i,
                 QStringLiteral("%1 cards and %2 movements %3")
                     .arg(c)
                     .arg(m)
                     .arg(problems.join(QStringLiteral("; "))));
    }
    return result;
}

KillTrials::Result KillTrials::convert(const QString& toolPath, const QString& accessFile, int kills,
                                       quint32 seed)
{
    Result result;
    QRandomGenerator g(seed);
    QTemporaryDir work;
    const QString newDir = work.filePath(QStringLiteral("new"));
    QDir().mkpath(newDir);
    const QString cellar = newDir + QStringLiteral("/sorvena.mdb");
    const QStringList args{QStringLiteral("convert"), accessFile, newDir};
    int exitCode = -1;
    result.runSeconds = timeOneRun(toolPath, args, &exitCode);
    qint64 c = -1, m = -1;
    QStringList problems = countRows(cellar, &c, &m);
    // The whole conversion must yield at least one card, and its counts become the reference for
    // later trials.
    if (exitCode != 0 || !problems.isEmpty() || c <= 0) {
        note(result, 0,
             QStringLiteral("the conversion does not run to its end (exit %1, %2 cards)")
                 .arg(exitCode)
                 .arg(c));
        return result;
    }
    const qint64 cards = c;
    const qint64 movements = m;
    for (int i = 1; i <= kills; ++i) {
        // Both files are removed so a cellar left by the previous trial is not judged as this
        // one's output.
        QFile::remove(cellar);
        QFile::remove(newDir + QStringLiteral("/sorvena.ldb"));
        const Run run = runAndKill(toolPath, args, randomDelayUs(g, result.runSeconds));
        ++result.trials;
        if (run.finished)
            ++result.finished;
        // The child reads the Access file: it must be gone with its parent.
        QElapsedTimer waited;
        waited.start();
        QList<qint64> alive = processesNaming(accessFile);
        // Polls every 10 ms for up to one second.
        while (!alive.isEmpty() && waited.elapsed() < 1000) {
            QThread::msleep(10);
            alive = processesNaming(accessFile);
        }
        if (!alive.isEmpty()) {
            ++result.childLived;
            // Survivors are killed so they cannot touch the next trial's files.
            for (qint64 pid : alive)
                ::kill(pid_t(pid), SIGKILL);
            note(result, i, QStringLiteral("the converter's child lived on after its parent was killed"));
        }
        // No cellar at all is acceptable; a cellar that exists must hold exactly the reference
        // counts.
        if (QFileInfo::exists(cellar)) {
            c = m = -1;
            problems = countRows(cellar, &c, &m);
            if (!problems.isEmpty() || c != cards || m != movements)
                note(result, i,
                     QStringLiteral("%1 holds %2 cards and %3 movements %4")
                         .arg(cellar)
                         .arg(c)
                         .arg(m)
                         .arg(problems.join(QStringLiteral("; "))));
        }
    }
    // The next conversion in the folder clears what the killed ones left behind.
    QFile::remove(cellar);
    QFile::remove(newDir + QStringLiteral("/sorvena.ldb"));
    // This extra run is noted as trial kills+1 and is not counted in trials.
    if (timeOneRun(toolPath, args, &exitCode) >= 0 && exitCode != 0)
        note(result, kills + 1,
             QStringLiteral("the conversion after the kills failed (exit %1)").arg(exitCode));
    // Hidden files matching this pattern that remain after the final conversion count as damage.
    const QStringList left = QDir(newDir).entryList({QStringLiteral(".sorvena-convert-*")},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    if (!left.isEmpty())
        note(result, kills + 1, QStringLiteral("left behind: ") + left.join(QStringLiteral(", ")));
    return result;
}

QString KillTrials::figures(const QString& name, const Result& r)
{
    QString out;
    // Each key is the name with a suffix, so several trial kinds can share one report.
    out += QStringLiteral("%1_kills: %2\n").arg(name).arg(r.trials);
    out += QStringLiteral("%1_damaged: %2\n").arg(name).arg(r.damaged);
    out += QStringLiteral("%1_finished_before_kill: %2\n").arg(name).arg(r.finished);
    out += QStringLiteral("%1_run_s: %2\n").arg(name).arg(r.runSeconds);
    // Only the "convert" report carries the child count, because only convert fills it.
    if (name == QLatin1String("convert"))
        out += QStringLiteral("%1_child_lived: %2\n").arg(name).arg(r.childLived);
    for (const QString& p : r.problems)
        out += QStringLiteral("%1_problem: %2\n").arg(name, p);
    return out;
}
