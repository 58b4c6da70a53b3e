#include "ReportBench.h"

#include "BenchCards.h"
#include "CellarData.h"
#include "CellarSchema.h"
#include "Messenger.h"
#include "PrintCatalogue.h"
#include "ProgramDataDir.h"
#include "ReportExport.h"
#include "PrintPreviewFlow.h"
#include "ReportPreview.h"
#include "TfrmInOut.h"
#include "TfrmSorvena.h"
#include "Translator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <ctime>

namespace {

class SilentMessenger : public Messenger
{
public:
    void warning(const QString& text) override { messages << text; }
    bool question(const QString&) override { return false; }
    QStringList messages;
};

// Processor time of the whole process: on a busy machine the wall clock measures the neighbours too.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct Run
{
    double ms = 0;
    double cpu = 0;
    double prepareMs = 0; // opening the cellar and laying the report out, before the PDF
    double prepareCpuMs = 0; // the same in processor time
    double firstPageMs = 0; // through the windows: until the preview shows the first page
    double firstPageCpuMs = 0; // the same in processor time, which a busy machine does not stretch
    int pages = 0;
};

// A cellar of count cards in its own folder, with the delivered card list beside it as a new cellar has.
QString makeCellar(const QString& folder, int count)
{
    const QString path = folder + QLatin1Char('/') + CellarSchema::fileName();
    writeBenchCards(path, count);
    const QString shipped = ProgramDataDir::file(QStringLiteral("templates/lista.frf"));
    if (shipped.isEmpty() || !QFile::copy(shipped, folder + QStringLiteral("/lista.frf")))
        qFatal("the delivered card list template is not there");
    return path;
}

// The card list (print 1, the first sort choice) to PDF the way "sorvena-tool print --item 1" does it:
// open the cellar, switch the print filter on, lay the report out and write it. With windows, the way
// the cellar program does it: the card and movement windows stand over the same cards, the pages go
// to the preview, which shows the first one, and the preview's export writes the file.
Run printCardList(const QString& folder, const QString& pdf, bool windows = false)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    Translator translator;
    const QString english = ProgramDataDir::file(QStringLiteral("lang/english.lng"));
    if (!english.isEmpty())
        translator.load(english);
    SilentMessenger messages;
    CellarData data;
    data.setMessenger(&messages);
    data.setTranslator([&translator](const QString& text) { return translator.traduci(text); });
    data.connectTo(folder + QLatin1Char('/') + CellarSchema::fileName());
    data.openTables();
    FilterInputs& in = data.inputs();
    in.selGruppo = in.selproduttore = in.selfornitore = in.seltipologia = [] { return QString(); };
    in.incarta = [] { return false; };
    in.dadata = in.adata = [] { return QDate(); };
    std::unique_ptr<TfrmSorvena> cards;
    std::unique_ptr<TfrmInOut> movements;
    if (windows) {
        cards = std::make_unique<TfrmSorvena>(data);
        movements = std::make_unique<TfrmInOut>(data);
    }
    PrintCatalogue prints(data);
    const PrintCatalogue::Entry entry = prints.openEntry(1);
    Run run;
    // The program has the cellar open already: its first page counts from the print's start.
    double printStart = 0, printStartCpu = 0;
    PrintPreviewFlow flow([&data](const QString& text) { return data.traduci(text); }, nullptr);
    if (windows)
        prints.setPageReady([&](const PreparedReport& soFar, bool laidOut) {
            const bool first = laidOut && !flow.preview();
            const bool go = flow.pageReady(soFar, laidOut);
            if (first) {
                flow.preview()->grab();
                run.firstPageMs = double(t.nsecsElapsed()) / 1e6 - printStart;
                run.firstPageCpuMs = cpuMs() - printStartCpu;
            }
            return go;
        });
    printStart = double(t.nsecsElapsed()) / 1e6;
    printStartCpu = cpuMs();
    const bool printed = prints.print(folder + QLatin1Char('/') + entry.tracciato, false, 1,
                                      [&](const PreparedReport& report) {
                                          run.pages = report.pages.size();
                                          run.prepareMs = double(t.nsecsElapsed()) / 1e6;
                                          run.prepareCpuMs = cpuMs() - cpu0;
                                          if (windows)
                                              flow.finish(report).grab();
                                          ReportExport::writePdf(report, pdf);
                                      });
    prints.closeCatalogue();
    if (!printed)
        qFatal("the card list did not print: %s", qPrintable(messages.messages.join(QLatin1Char(' '))));
    run.ms = double(t.nsecsElapsed()) / 1e6;
    run.cpu = cpuMs() - cpu0;
    return run;
}

// The same rows in the same order drawn as plain text lines, one per card, with nothing but a query,
// QPdfWriter and QPainter: what any report over these rows costs at the least.
Run printRaw(const QString& folder, const QString& pdf)
{
    QElapsedTimer t;
    t.start();
    const double cpu0 = cpuMs();
    Run run;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(folder + QLatin1Char('/') + CellarSchema::fileName());
        db.open();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.exec(
            QStringLiteral("SELECT Codice, Descrizione, Anno, Produttore, Quantita, Prezzo_Acq FROM Schede "
                           "ORDER BY Descrizione"));
        QPdfWriter writer(pdf);
        writer.setResolution(1200);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(12, 10, 10, 10), QPageLayout::Millimeter);
        QPainter painter(&writer);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(8.5);
        painter.setFont(font);
        const int lineHeight = writer.resolution() * 50 / 254; // 5 mm, as the card list's rows
        const int bottom = painter.viewport().height() - lineHeight;
        int y = 0;
        run.pages = 1;
        const QLocale locale;
        while (q.next()) {
            if (y > bottom) {
                writer.newPage();
                ++run.pages;
                y = 0;
            }
            const double quantity = q.value(4).toDouble();
            const double price = q.value(5).toDouble();
            painter.drawText(0, y + lineHeight,
                             QStringLiteral("%1  %2  %3  %4  %5  %6  %7")
                                 .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                      q.value(3).toString(), locale.toString(quantity, 'f', 0),
                                      locale.toString(price, 'f', 2),
                                      locale.toString(quantity * price, 'f', 2)));
            y += lineHeight;
        }
        painter.end();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    run.ms = double(t.nsecsElapsed()) / 1e6;
    run.cpu = cpuMs() - cpu0;
    return run;
}

// Said beside first_page_ms, so that the figure is read as the program's wait and not as a start-up.
const char* const kFirstPageNote =
    "# first_page_ms: from the print command to the first page shown, the cellar open already";

// The machine's load while the figures are taken: on a shared machine they swing with it.
std::string loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return "unknown";
    return f.readLine().split(' ').mid(0, 3).join(' ').toStdString();
}

// The quickest of the runs, by the wall clock and by processor time each.
void keepBest(Run& best, const Run& r, bool first)
{
    best.ms = first ? r.ms : std::min(best.ms, r.ms);
    best.cpu = first ? r.cpu : std::min(best.cpu, r.cpu);
    best.prepareMs = first ? r.prepareMs : std::min(best.prepareMs, r.prepareMs);
    best.prepareCpuMs = first ? r.prepareCpuMs : std::min(best.prepareCpuMs, r.prepareCpuMs);
    best.pages = r.pages;
}

} // namespace

void runReportBench(std::ostream& out)
{
    QTemporaryDir dir;
    out << "# load average at the start: " << loadAverage() << std::endl;
    // One size alone, for a profile: SORVENA_BENCH_REPORT_CARDS=10000 sorvena-bench report
    const int only = qEnvironmentVariableIntValue("SORVENA_BENCH_REPORT_CARDS");
    if (only > 0) {
        makeCellar(dir.path(), only);
        const Run r = printCardList(dir.path(), dir.filePath(QStringLiteral("list.pdf")));
        out << "report_ms: " << qRound(r.ms) << "\nreport_cpu_ms: " << qRound(r.cpu)
            << "\nreport_prepare_ms: " << qRound(r.prepareMs)
            << "\nreport_prepare_cpu_ms: " << qRound(r.prepareCpuMs) << "\nreport_pages: " << r.pages << std::endl;
        const Run w = printCardList(dir.path(), dir.filePath(QStringLiteral("list.pdf")), true);
        out << "preview_ms: " << qRound(w.ms) << "\npreview_prepare_ms: " << qRound(w.prepareMs)
            << "\nfirst_page_ms: " << qRound(w.firstPageMs)
            << "\nfirst_page_cpu_ms: " << qRound(w.firstPageCpuMs) << "\n"
            << kFirstPageNote << std::endl;
        const Run raw = printRaw(dir.path(), dir.filePath(QStringLiteral("raw.pdf")));
        out << "report_raw_ms: " << qRound(raw.ms) << "\nreport_raw_cpu_ms: " << qRound(raw.cpu)
            << "\nreport_raw_pages: " << raw.pages << std::endl;
        return;
    }
    const int counts[] = {1000, 10000, 100000};
    Run report[3], raw10k, preview10k;
    for (int i = 0; i < 3; ++i) {
        const QString folder = dir.filePath(QString::number(counts[i]));
        QDir().mkpath(folder);
        makeCellar(folder, counts[i]);
        const QString pdf = folder + QStringLiteral("/list.pdf");
        // The smaller cellars are quick enough to take the best of a few runs; at 10,000 cards the
        // report, the same print through the windows and the bare drawing take turns, so that a busy
        // moment of the machine weighs on all three. The largest takes the best of three: one run
        // alone swings with the machine's load more than the growth it is meant to show.
        const int rounds = counts[i] >= 100000 ? 3 : 5;
        for (int r = 0; r < rounds; ++r) {
            keepBest(report[i], printCardList(folder, pdf), r == 0);
            if (counts[i] == 10000) {
                keepBest(preview10k, printCardList(folder, pdf, true), r == 0);
                keepBest(raw10k, printRaw(folder, folder + QStringLiteral("/raw.pdf")), r == 0);
            }
        }
        out << "report_" << counts[i] / 1000 << "k_ms: " << qRound(report[i].ms) << std::endl;
        out << "report_" << counts[i] / 1000 << "k_cpu_ms: " << qRound(report[i].cpu) << std::endl;
        out << "report_" << counts[i] / 1000 << "k_pages: " << report[i].pages << std::endl;
        if (counts[i] == 10000) {
            out << "report_raw_10k_ms: " << qRound(raw10k.ms) << std::endl;
            out << "report_raw_10k_cpu_ms: " << qRound(raw10k.cpu) << std::endl;
            out << "report_raw_10k_pages: " << raw10k.pages << std::endl;
            out << "preview_10k_ms: " << qRound(preview10k.ms) << std::endl;
            out << "preview_ratio: " << QString::number(preview10k.ms / report[i].ms, 'f', 2).toStdString()
                << std::endl;
        }
        if (counts[i] == 100000) {
            const Run w = printCardList(folder, pdf, true);
            out << "first_page_ms: " << qRound(w.firstPageMs)
                << "\nfirst_page_cpu_ms: " << qRound(w.firstPageCpuMs) << "\n"
                << kFirstPageNote << std::endl;
        }
        QFile::remove(pdf);
    }
    out << "report_pages_per_s: " << qRound(report[1].pages / (report[1].ms / 1000.0)) << std::endl;
    out << "report_ratio: " << QString::number(report[1].ms / raw10k.ms, 'f', 2).toStdString() << std::endl;
    out << "report_cpu_ratio: " << QString::number(report[1].cpu / raw10k.cpu, 'f', 2).toStdString()
        << std::endl;
    const double growth = (report[2].ms / counts[2]) / (report[1].ms / counts[1]);
    out << "report_growth: " << QString::number(growth, 'f', 2).toStdString() << std::endl;
    const double cpuGrowth = (report[2].cpu / counts[2]) / (report[1].cpu / counts[1]);
    out << "report_cpu_growth: " << QString::number(cpuGrowth, 'f', 2).toStdString() << std::endl;
    out << "# load average at the end: " << loadAverage() << std::endl;
}
