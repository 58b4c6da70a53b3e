#include "CardsBench.h"
#include "ConvertBench.h"
#include "CsvBench.h"
#include "ImportBench.h"
#include "KillBench.h"
#include "MovementBench.h"
#include "OpenBench.h"
#include "OperationsBench.h"
#include "ReportBench.h"
#include "LabelsBench.h"
#include "SearchBench.h"
#include "ServerBench.h"
#include "SharedMovementBench.h"
#include "SharedBench.h"
#include "StartupBench.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <iostream>
#include <memory>

namespace {
// Highest resident memory of the process so far, from the kernel's own count.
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
} // namespace

int main(int argc, char** argv)
{
    // The card window needs a widget application of its own.
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "cards") == 0)
            return runCardsBench(argc, argv, std::cout);
    // The processes that share a cellar with the "shared" part.
    if (argc >= 2 && (qstrcmp(argv[1], "shared-editor") == 0 || qstrcmp(argv[1], "shared-writer") == 0)) {
        QCoreApplication child(argc, argv);
        return runSharedChild(child.arguments().mid(1));
    }
    // The measured start-up runs in a process of its own, with the widgets' application object.
    if (argc == 3 && qstrcmp(argv[1], "startup-child") == 0)
        return runStartupChild(argc, argv, QString::fromLocal8Bit(argv[2]));
    // The movement part drives the real windows and the report part lays out fonts: both need a
    // (screenless) GUI application.
    bool windows = false;
    for (int i = 1; i < argc; ++i)
        windows = windows || qstrcmp(argv[i], "movements") == 0 || qstrcmp(argv[i], "report") == 0 ||
                            qstrcmp(argv[i], "labels") == 0;
    if (windows && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> application(windows ? new QApplication(argc, argv)
                                                          : new QCoreApplication(argc, argv));
    QCoreApplication& app = *application;
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        // Each part runs in a process of its own, so that one part's memory does not weigh on the next.
        for (const QString& part :
             {QStringLiteral("open"), QStringLiteral("search"), QStringLiteral("import"),
              QStringLiteral("convert"), QStringLiteral("startup"), QStringLiteral("housekeeping"),
              QStringLiteral("movements"), QStringLiteral("cards"), QStringLiteral("report"),
              QStringLiteral("shared"), QStringLiteral("csv"), QStringLiteral("operations"), QStringLiteral("labels")}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(), {part});
            child.waitForFinished(-1);
        }
        return 0;
    }
    if (args.contains(QLatin1String("open"))) {
        runOpenBench(std::cout);
        std::cout << "open_peak_rss_mb: " << peakRssMb() << std::endl;
    }
    if (args.contains(QLatin1String("search"))) {
        runSearchBench(std::cout);
        std::cout << "peak_rss_mb: " << peakRssMb() << std::endl;
    }
    if (args.contains(QLatin1String("import"))) {
        runImportBench(std::cout);
        std::cout << "import_peak_rss_mb: " << peakRssMb() << std::endl;
    }
#ifdef SORVENA_WITH_ACCESS
    if (args.contains(QLatin1String("convert")))
        runConvertBench(std::cout);
#endif
    if (args.contains(QLatin1String("movements"))) {
        const int at = args.indexOf(QLatin1String("--kills"));
        const int kills = at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 1000;
        runMovementBench(std::cout, kills);
        std::cout << "movements_peak_rss_mb: " << peakRssMb() << std::endl;
    }
#ifdef SORVENA_WITH_KILLS
    for (const char* part : {"print-kills", "import-kills", "convert-kills"}) {
        if (!args.contains(QLatin1String(part)))
            continue;
        const int at = args.indexOf(QLatin1String("--kills"));
        runKillBench(std::cout, part, at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 100);
    }
#endif
    if (args.contains(QLatin1String("startup")))
        runStartupBench(std::cout, app.applicationFilePath());
    if (args.contains(QLatin1String("housekeeping")))
        runHousekeepingBench(std::cout);
    if (args.contains(QLatin1String("csv"))) {
        const int at = args.indexOf(QLatin1String("--cards"));
        runCsvBench(std::cout, at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 100000);
        std::cout << "csv_peak_rss_mb: " << peakRssMb() << std::endl;
    }
    // Not in the default run: it starts a server of its own.
    if (args.contains(QLatin1String("server")))
        runServerBench(std::cout);
    if (args.contains(QLatin1String("shared"))) {
        // Edits, other writers seen, and the cost of looking (bench/SharedBench).
        runSharedBench(std::cout, app.applicationFilePath());
        // Two programs moving bottles of the same cards: lost updates, stock against journal.
        runSharedMovementBench(std::cout);
    }
    if (args.contains(QLatin1String("operations"))) {
        const int cardsAt = args.indexOf(QLatin1String("--cards"));
        const int rowsAt = args.indexOf(QLatin1String("--journal"));
        runOperationsBench(std::cout,
                           cardsAt >= 0 && cardsAt + 1 < args.size() ? args.at(cardsAt + 1).toInt() : 100000,
                           rowsAt >= 0 && rowsAt + 1 < args.size() ? args.at(rowsAt + 1).toInt() : 1000000);
        std::cout << "operations_peak_rss_mb: " << peakRssMb() << std::endl;
    }
    if (args.contains(QLatin1String("report"))) {
        runReportBench(std::cout);
        std::cout << "report_peak_mb: " << peakRssMb() << std::endl;
    }
    if (args.contains(QLatin1String("labels"))) {
        const int at = args.indexOf(QLatin1String("--tags"));
        runLabelsBench(std::cout, at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : 10000);
        std::cout << "labels_peak_mb: " << peakRssMb() << std::endl;
    }
    return 0;
}
