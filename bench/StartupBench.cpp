/*
 * Measures two things on a generated cellar of realistic rows built from a fixed seed. The
 * start-up bench runs this program again as an offscreen child three times and reads its "ready"
 * line for peak memory and processor time. The housekeeping bench builds a cellar with free pages
 * and a compacted one, then times Housekeeping against the command-line cp plus sqlite3 VACUUM on
 * fresh copies of each. For housekeeping the best of two rounds counts; for start-up the median of
 * three.
 */
#include "StartupBench.h"

#include "CellarSchema.h"
#include "Database.h"
#include "Housekeeping.h"
#include "ProgramEntry.h"
#include "TMainForm.h"
#include "TSplashForm.h"
#include "TableWriter.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kCards = 100000;
constexpr int kJournalRows = 1000000;

const char* const kGrapes[] = {"Nebbiolo", "Garganega", "Sangiovese", "Verdicchio", "Chardonnay",
                               "Glera",    "Corvina",   "Aglianico",  "Riesling",   "Tempranillo"};
const char* const kPlaces[] = {"Piemonte", "Veneto", "Toscana", "Marche", "Sicilia", "Campania", "Mosel"};
const char* const kMakers[] = {"Borgogno", "Pieropan", "Castellare", "Bucci",
                               "Planeta",  "Bisol",    "Quintarelli"};

// Returns one entry of a fixed list, chosen evenly by the generator; N is taken from the array's
// size.
template <size_t N> QString pick(QRandomGenerator& g, const char* const (&list)[N])
{
    return QString::fromUtf8(list[g.bounded(int(N))]);
}

// Peak resident memory in MB, from the kernel's VmHWM line in kB: "VmHWM:   204800 kB" gives
// 204800 / 1024 = 200. Returns 0 when the file cannot be opened or has no such line.
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Processor time used so far, by this process or by the children it waited for: under a busy machine
// a steadier figure than the time on the clock.
double cpuMs(int who)
{
    // Adds user and system time, seconds and microseconds each turned into milliseconds; children
    // count only once they have been waited for.
    struct rusage u;
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// For an even count this takes the upper of the two middle values, e.g. 4 for {1, 2, 4, 8}; an
// empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// A cellar of realistic rows: cards with their texts, and a journal of loads and unloads over 15 years.
void makeCellar(const QString& path, int cards, int journalRows)
{
    CellarSchema::createDatabase(path);
    Database db;
    db.setFileName(path);
    db.open();
    // A fixed seed makes every run build the same cellar, so the figures compare across runs.
    QRandomGenerator g(20261217);
    // All rows go in one transaction, committed after both tables are written.
    db.transaction();
    {
        TableWriter w(db, QStringLiteral("Schede"));
        for (int i = 0; i < cards; ++i) {
            // Card codes are consecutive from 8000000000000, so a journal row can name a random
            // card with the same formula.
            w.setValue(QStringLiteral("Codice"), QString::number(8000000000000LL + i));
            w.setValue(QStringLiteral("Descrizione"),
                       pick(g, kGrapes) + QStringLiteral(" Riserva ") + QString::number(i));
            w.setValue(QStringLiteral("Composizione"), pick(g, kGrapes));
            w.setValue(QStringLiteral("Anno"), QString::number(1990 + g.bounded(35)));
            w.setValue(QStringLiteral("Gradi"), QStringLiteral("13,5"));
            w.setValue(QStringLiteral("Produttore"), pick(g, kMakers));
            w.setValue(QStringLiteral("Fornitore"), pick(g, kMakers));
            w.setValue(QStringLiteral("Zona"), pick(g, kPlaces));
            w.setValue(QStringLiteral("Regione"), pick(g, kPlaces));
            w.setValue(QStringLiteral("Gruppo"), QStringLiteral("Rossi"));
            w.setValue(QStringLiteral("Tipologia"), QStringLiteral("Rosso"));
            w.setValue(QStringLiteral("Capacita"), QStringLiteral("0,75 l"));
            w.setValue(QStringLiteral("Collocazione"), QStringLiteral("A%1").arg(g.bounded(400)));
            w.setValue(QStringLiteral("Quantita"), double(g.bounded(48)));
            w.setValue(QStringLiteral("Prezzo_Acq"), g.bounded(500, 9000) / 100.0);
            w.setValue(QStringLiteral("Ricarico"), 2.5);
            w.setValue(QStringLiteral("Scadenza"), QDate(2020, 1, 1).addDays(g.bounded(4000)));
            w.setValue(QStringLiteral("Degustazione"), QStringLiteral("Frutto rosso, spezie, tannino fine"));
            w.post();
        }
    }
    {
        TableWriter w(db, QStringLiteral("Giornale"));
        const QDate start(2011, 1, 1);
        for (int i = 0; i < journalRows; ++i) {
            // About one row in three is a load ("C") of 1 to 23 bottles; the rest are unloads
            // ("S") of 1 to 3, stored as negative quantities.
            const bool load = g.bounded(3) == 0;
            const int card = g.bounded(cards);
            w.setValue(QStringLiteral("Causale"), load ? QStringLiteral("C") : QStringLiteral("S"));
            // 180 rows per day: 1,000,000 rows span about 5,556 days, some 15 years from 2011.
            w.setValue(QStringLiteral("Data"), start.addDays(i / 180));
            w.setValue(QStringLiteral("Codice"), QString::number(8000000000000LL + card));
            w.setValue(QStringLiteral("Descrizione"), QStringLiteral("Riserva ") + QString::number(card));
            w.setValue(QStringLiteral("Anno"), QString::number(1990 + card % 35));
            w.setValue(QStringLiteral("Quantita"),
                       load ? double(g.bounded(1, 24)) : -double(g.bounded(1, 4)));
            w.setValue(QStringLiteral("Prezzo_acq"), g.bounded(500, 9000) / 100.0);
            w.setValue(QStringLiteral("Prezzo_ven"), g.bounded(1000, 20000) / 100.0);
            w.post();
        }
    }
    db.commit();
    db.close();
}

// True only when the tool started, ended normally and exited with code 0; a tool that cannot start
// makes waitForFinished return false.
bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The old file is removed first, as QFile::copy does not overwrite an existing target.
void copyFresh(const QString& from, const QString& to)
{
    QFile::remove(to);
    QFile::copy(from, to);
}

// One round: the tools' copy and vacuum of one copy of the cellar, then the housekeeping of another.
struct Round
{
    double baselineMs = 0;
    double housekeepingMs = 0;
    double baselineCpuMs = 0;
    double housekeepingCpuMs = 0;
    double unchangedMs = 0;
    bool compacted = false;
    // Filled through Housekeeping::afterStep, keyed by the step's name; differences between two
    // steps give a step's own time.
    std::map<std::string, double> stepMs; // time on the clock at the end of each step
    bool ok = true;
};

// Makes two fresh copies of the source: one for the baseline tools and one inside a "cellar"
// folder, which Housekeeping is given. Times both on the clock and in processor time, then runs
// Housekeeping a second time on the same folder.
Round measure(const QString& source, const QString& work)
{
    Round round;
    const QString baseline = QDir(work).filePath(QStringLiteral("baseline.mdb"));
    const QString folder = QDir(work).filePath(QStringLiteral("cellar"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    copyFresh(source, baseline);
    copyFresh(source, QDir(folder).filePath(CellarSchema::fileName()));

    QElapsedTimer t;
    // The tools run as children, so their processor time is read as the growth of the children's
    // total across the two calls.
    const double childCpu = cpuMs(RUSAGE_CHILDREN);
    t.start();
    // If cp fails, the VACUUM is not run and the round is marked as failed.
    round.ok = runTool(QStringLiteral("cp"), {baseline, baseline + QStringLiteral(".copy")}) &&
               runTool(QStringLiteral("sqlite3"), {baseline, QStringLiteral("VACUUM")});
    round.baselineMs = double(t.nsecsElapsed()) / 1e6;
    round.baselineCpuMs = cpuMs(RUSAGE_CHILDREN) - childCpu;

    Housekeeping keeping(folder);
    keeping.afterStep = [&round, &t](const char* step) {
        // Times are taken from the restart just before Housekeeping::run, not from the baseline.
        round.stepMs[step] = double(t.nsecsElapsed()) / 1e6;
    };
    const double ownCpu = cpuMs(RUSAGE_SELF);
    t.restart();
    const Housekeeping::Report report = keeping.run();
    round.ok = report.outcome == Housekeeping::Outcome::Done && round.ok;
    round.compacted = report.compacted;
    round.housekeepingMs = double(t.nsecsElapsed()) / 1e6;
    round.housekeepingCpuMs = cpuMs(RUSAGE_SELF) - ownCpu;
    // Cleared so the second run leaves the step times of the first untouched.
    keeping.afterStep = nullptr;

    t.restart();
    // A second run on a folder that was just kept is expected to report UpToDate; its time is the
    // cost of finding nothing to do.
    round.ok = keeping.run().outcome == Housekeeping::Outcome::UpToDate && round.ok;
    round.unchangedMs = double(t.nsecsElapsed()) / 1e6;

    QFile::remove(baseline);
    QFile::remove(baseline + QStringLiteral(".copy"));
    return round;
}

} // namespace

// Child side of the start-up bench: starts the program on the folder's cellar and prints "ready
// <peak MB> <cpu ms>", flushed at once so the parent reads it before the child ends. A failed
// start-up prints no such line and returns 1.
int runStartupChild(int& argc, char** argv, const QString& folder)
{
    QApplication app(argc, argv);
    QDir::setCurrent(folder);
    TSplashForm splash;
    TMainForm main;
    ProgramEntry::Windows windows;
    if (!ProgramEntry::startUp(main, &splash, windows))
        return 1;
    std::printf("ready %.1f %.1f\n", peakRssMb(), cpuMs(RUSAGE_SELF));
    std::fflush(stdout);
    main.setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
    return 0;
}

void runStartupBench(std::ostream& out, const QString& self)
{
    QTemporaryDir dir;
    makeCellar(dir.filePath(CellarSchema::fileName()), kCards, kJournalRows);
    // Files copied out of Qt resources keep read-only permissions, so the owner is given write
    // permission on the copy.
    QFile::copy(QStringLiteral(":/lang/english.lng"), dir.filePath(QStringLiteral("language.ini")));
    QFile::setPermissions(dir.filePath(QStringLiteral("language.ini")), QFile::ReadOwner | QFile::WriteOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the child build its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    std::vector<double> times, peaks, cpu;
    for (int run = 0; run < 3; ++run) {
        // The marker of a program that holds the cellar (this one holds its lock while the child
        // starts): the start-up goes straight to the tables.
        QFile marker(dir.filePath(CellarSchema::markerFileName()));
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            marker.write("1 Sorvena\n");
            marker.flush();
            ::flock(marker.handle(), LOCK_SH);
        }
        QProcess child;
        child.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        child.start(self, {QStringLiteral("startup-child"), dir.path()});
        QByteArray line;
        // Reads lines until one starts with "ready", or until the child has ended and no whole
        // line is left, waiting at most 50 ms at a time.
        while (child.state() != QProcess::NotRunning || child.canReadLine()) {
            if (child.canReadLine()) {
                line = child.readLine();
                if (line.startsWith("ready"))
                    break;
            }
            child.waitForReadyRead(50);
        }
        // The start-up time ends at the "ready" line, not at the child's exit.
        const double ms = double(t.nsecsElapsed()) / 1e6;
        child.waitForFinished(-1);
        // Without a "ready" line the child's error output is printed and no figures are written.
        if (!line.startsWith("ready")) {
            out << "startup_error: " << child.readAllStandardError().toStdString() << "\n";
            return;
        }
        times.push_back(ms);
        // mid(6) skips "ready " to leave the two figures.
        const QList<QByteArray> figures = line.mid(6).trimmed().split(' ');
        peaks.push_back(figures.value(0).toDouble());
        cpu.push_back(figures.value(1).toDouble());
    }
    out << "startup_cards: " << kCards << "\n";
    out << "startup_journal_rows: " << kJournalRows << "\n";
    out << "startup_ms: " << median(times) << "\n";
    out << "startup_peak_mb: " << median(peaks) << "\n";
    out << "startup_cpu_ms: " << median(cpu) << "\n";
    out.flush();
}

void runHousekeepingBench(std::ostream& out)
{
    QTemporaryDir dir;
    // About 100 MB: the cards and a journal of 900,000 rows.
    const QString full = dir.filePath(QStringLiteral("full.mdb"));
    // The journal has 900,000 rows here, not the 1,000,000 of the start-up cellar.
    makeCellar(full, kCards, 900000);
    // Free pages: a journal clean-up removed its oldest fifth.
    const QString withFree = dir.filePath(QStringLiteral("free.mdb"));
    QFile::copy(full, withFree);
    {
        Database db;
        db.setFileName(withFree);
        db.open();
        db.exec(QStringLiteral("DELETE FROM Giornale WHERE ID <= 180000"));
        db.close();
    }
    // No free pages at all.
    const QString compact = dir.filePath(QStringLiteral("compact.mdb"));
    runTool(QStringLiteral("sqlite3"), {full, QStringLiteral("VACUUM INTO '%1'").arg(compact)});

    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(work);
    std::vector<double> freeRatio, compactRatio, freeMs, compactMs, baseFree, baseCompact, unchanged, freeCpu,
        compactCpu, checkMs, backupMs;
    bool ok = true;
    for (int round = 0; round < 2; ++round) {
        const Round a = measure(withFree, work);
        // The copy with free pages must have been compacted by Housekeeping for the round to count
        // as a success.
        ok = ok && a.compacted;
        const Round b = measure(compact, work);
        ok = ok && a.ok && b.ok;
        // Above 1 means Housekeeping took longer than cp plus VACUUM: 1200 ms against 800 ms gives
        // 1.5.
        freeRatio.push_back(a.housekeepingMs / a.baselineMs);
        compactRatio.push_back(b.housekeepingMs / b.baselineMs);
        freeMs.push_back(a.housekeepingMs);
        compactMs.push_back(b.housekeepingMs);
        baseFree.push_back(a.baselineMs);
        baseCompact.push_back(b.baselineMs);
        unchanged.push_back(b.unchangedMs);
        freeCpu.push_back(a.housekeepingCpuMs / a.baselineCpuMs);
        compactCpu.push_back(b.housekeepingCpuMs / b.baselineCpuMs);
        // Taken from the compacted copy's round; at() throws if Housekeeping did not report one of
        // these steps.
        checkMs.push_back(b.stepMs.at("checked") - b.stepMs.at("stale-removed"));
        backupMs.push_back(b.stepMs.at("backup-renamed") - b.stepMs.at("checked"));
    }
    // The lowest value over the rounds is reported, as the least disturbed by other load on the
    // machine.
    auto low = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    // The size of the copy with free pages, in millions of bytes.
    out << "housekeeping_cellar_mb: " << double(QFileInfo(withFree).size()) / 1e6 << "\n";
    out << "housekeeping_ms: " << low(freeMs) << "\n";
    out << "housekeeping_baseline_ms: " << low(baseFree) << "\n";
    out << "housekeeping_ratio: " << low(freeRatio) << "\n";
    out << "housekeeping_compact_ms: " << low(compactMs) << "\n";
    out << "housekeeping_compact_baseline_ms: " << low(baseCompact) << "\n";
    out << "housekeeping_compact_ratio: " << low(compactRatio) << "\n";
    out << "housekeeping_unchanged_ms: " << low(unchanged) << "\n";
    out << "housekeeping_check_ms: " << low(checkMs) << "\n";
    out << "housekeeping_backup_ms: " << low(backupMs) << "\n";
    out << "housekeeping_cpu_ratio: " << low(freeCpu) << "\n";
    out << "housekeeping_compact_cpu_ratio: " << low(compactCpu) << "\n";
    if (!ok)
        out << "housekeeping_error: a run did not end as expected (is the sqlite3 tool installed?)\n";
    out.flush();
}
