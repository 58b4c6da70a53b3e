#include "ConvertBench.h"
#include "ImportBench.h"
#include "SearchBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <iostream>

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
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        // Each part runs in a process of its own, so that one part's memory does not weigh on the next.
        for (const QString& part : {QStringLiteral("search"), QStringLiteral("import"), QStringLiteral("convert")}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(app.applicationFilePath(), {part});
            child.waitForFinished(-1);
        }
        return 0;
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
    return 0;
}
