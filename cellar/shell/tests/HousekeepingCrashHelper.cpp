// Runs the start-up housekeeping on a folder and ends itself abruptly at a chosen point, as a power cut
// or a kill would: "step:NAME" right after that step, "write:SUFFIX:N" just before the N-th write into
// a file whose name ends with SUFFIX. Prints the steps with "--steps". Exit 0 when the point never came.
// With "--hold FOLDER" it opens the cellar there as the program does, says "ready" and waits to be killed.
#include "CellarSchema.h"
#include "Database.h"
#include "FaultyDisk.h"
#include "Housekeeping.h"

#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--steps") == 0) {
        for (const char* const* s = Housekeeping::stepNames(); *s; ++s)
            std::printf("%s\n", *s);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--hold") == 0) {
        Database db;
        db.setFileName(QDir(QString::fromLocal8Bit(argv[2])).filePath(CellarSchema::fileName()));
        db.open();
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    if (argc != 3)
        return 2;
    const std::string point = argv[2];
    Housekeeping keeping(QString::fromLocal8Bit(argv[1]));
    keeping.backupPagesPerStep = 4;
    if (point.rfind("step:", 0) == 0) {
        const std::string name = point.substr(5);
        keeping.afterStep = [name](const char* step) {
            if (name == step)
                std::raise(SIGKILL);
        };
    } else if (point.rfind("write:", 0) == 0) {
        const std::string rest = point.substr(6);
        const std::string suffix = rest.substr(0, rest.rfind(':'));
        const int n = std::stoi(rest.substr(rest.rfind(':') + 1));
        FaultyDisk::install([suffix, n](const std::string& file, int write) {
            if (file.size() >= suffix.size() &&
                file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0 && write == n)
                std::raise(SIGKILL);
            return 0;
        });
    }
    const Housekeeping::Report report = keeping.run();
    std::printf("%d %d\n", int(report.outcome), int(report.problem));
    return 0;
}
