// The converter's child process: reads the Access file and writes the new cellar, reporting on its
// standard output one line per log entry ("L ..."), how far it has got ("P rows total") and, on
// failure, the reason ("E ..."). The parent
// gives it a time limit and names the new cellar only when this ends well. Given the parent's pid,
// it ends when the parent does: a parent killed outright must not leave it writing on.
#include "AccessConversion.h"
#include "AccessError.h"

#include <QCoreApplication>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace {
void say(char kind, const QString& text)
{
    const QByteArray line = QByteArray(1, kind) + ' ' + text.toUtf8().replace('\n', ' ') + '\n';
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 4) {
        const pid_t parent = pid_t(std::strtoll(argv[3], nullptr, 10));
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may have gone before the request was made.
        if (::getppid() != parent)
            return 1;
        // The death signal follows the parent's thread that started this one, not the parent process:
        // a watch on the parent itself ends the conversion within a tenth of a second in every case.
        std::thread([parent] {
            for (;;) {
                if (::getppid() != parent)
                    std::_Exit(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }).detach();
    }
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        say('E', QStringLiteral("usage: sorvena-access-convert ACCESS_FILE NEW_CELLAR [PARENT_PID]"));
        return 2;
    }
    try {
        AccessConversion conversion([](const QString& line) { say('L', line); });
        conversion.setProgress(
            [](qint64 done, qint64 total) { say('P', QStringLiteral("%1 %2").arg(done).arg(total)); });
        conversion.run(args[1], args[2]);
        return 0;
    } catch (const std::exception& e) {
        say('E', QString::fromUtf8(e.what()));
    } catch (...) {
        say('E', QStringLiteral("unknown failure"));
    }
    return 1;
}
