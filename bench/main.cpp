#include "ImportBench.h"
#include "SearchBench.h"

#include <QCoreApplication>
#include <QFile>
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
    const bool all = args.isEmpty();
    if (all || args.contains(QLatin1String("search"))) {
        runSearchBench(std::cout);
        std::cout << "peak_rss_mb: " << peakRssMb() << std::endl;
    }
    if (all || args.contains(QLatin1String("import")))
        runImportBench(std::cout);
    return 0;
}
