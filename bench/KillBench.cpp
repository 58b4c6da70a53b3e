/*
 * Runs one series of kill trials against the sorvena-tool binary and prints its figures through
 * KillTrials::figures. The part argument picks the series, and any string other than the first two
 * falls through to convert. print-kills first runs the tool's demo command into a temporary
 * folder. import-kills builds a complete version-3 installation of 5000 cards and 50000 journal
 * rows. convert builds a plain Access file of 2000 cards and 40000 rows. Every series uses seed
 * 4242.
 */
#include "KillBench.h"

#include "AccessCellarFixture.h"
#include "KillTrials.h"
#include "V3Installation.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cstring>

void runKillBench(std::ostream& out, const char* part, int kills)
{
    // The print lays out fonts through a GUI application, with no screen needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString tool = QStringLiteral(SORVENA_TOOL);
    KillTrials::Result result;
    QString name;
    if (std::strcmp(part, "print-kills") == 0) {
        name = QStringLiteral("print");
        QTemporaryDir dir;
        QProcess demo;
        demo.start(tool, {QStringLiteral("demo"), dir.path()});
        // A timeout of -1 waits with no limit, so the demo cellar is finished before any trial
        // starts.
        demo.waitForFinished(-1);
        result = KillTrials::print(tool, dir.path(), kills, 4242);
    } else if (std::strcmp(part, "import-kills") == 0) {
        name = QStringLiteral("import");
        V3Installation inst;
        inst.makeComplete(5000, 50000);
        result = KillTrials::import(tool, inst.oldFolder(), inst.databasePath(), 5000, 50000, kills, 4242);
    } else {
        name = QStringLiteral("convert");
        QTemporaryDir dir;
        const QString access = dir.filePath(QStringLiteral("old.mdb"));
        QString error;
        // If the fixture cannot be made, the error is printed and no trials run.
        if (!AccessCellarFixture::make(QStringLiteral("plain"), access, 2000, 40000, &error)) {
            out << "convert_error: " << error.toStdString() << "\n";
            return;
        }
        result = KillTrials::convert(tool, access, kills, 4242);
    }
    out << KillTrials::figures(name, result).toStdString();
    out.flush();
}
