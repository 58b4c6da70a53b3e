/*
 * Dispatches the sorvena-tool command line. The first argument picks one command function, which
 * gets the remaining arguments and the standard streams, and whatever that function returns
 * becomes the exit status. Before any Qt object exists, main decides whether the command needs the
 * GUI side of Qt (print, wine-list-html, orders). If it does and no display is configured, main
 * switches to the offscreen platform so those commands still run without a screen. A missing or
 * unknown command prints the usage text to stderr and exits with 2.
 */
#include "ConvertCommand.h"
#include "CsvCommands.h"
#include "DemoCommand.h"
#include "DumpCommand.h"
#include "ImportCommand.h"
#include "NewDbCommand.h"
#include "OperationsCommands.h"
#include "PrintCommand.h"
#include "ServerCommands.h"
#include "WineListCommand.h"
#include "OrderCommand.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <iostream>
#include <string_view>

namespace {
// Lists every command that main dispatches. Main prints it and returns 2 both when no command is
// given and when the command is unknown.
void usage(std::ostream& err)
{
    err << "usage: sorvena-tool newdb DIR\n"
           "       sorvena-tool newdb --server CONNECTION\n"
           "       sorvena-tool import OLD NEW [--password P] [--overwrite] [--append] [--server CONNECTION]\n"
           "       sorvena-tool dump FILE [--password P]\n"
           "       sorvena-tool demo DIR\n"
           "       sorvena-tool convert ACCESS_FILE DIR\n"
           "       sorvena-tool convert ACCESS_FILE [DIR] --server CONNECTION\n"
           "       sorvena-tool print DIR (--item ID | --template FILE) [options] (--pdf OUT | --text OUT)\n"
           "       sorvena-tool export-csv DIR OUT [--journal] [--from D] [--to D]\n"
           "       sorvena-tool import-csv DIR FILE [--format F] [--map FILE] [--dry-run] [--yes]\n"
           "       sorvena-tool copy-to-server DIR CONNECTION [--append]\n"
           "       sorvena-tool copy-from-server CONNECTION DIR\n"
           "       sorvena-tool backup --server CONNECTION FILE\n"
           "       sorvena-tool move DIR (--load|--unload) CODE QUANTITY [--reason R] [--note N] [--price P]\n"
           "       sorvena-tool reverse DIR JOURNAL_ID\n"
           "       sorvena-tool stats DIR [--from D] [--to D] [--by PERIOD|SPLIT] [--csv OUT]\n"
           "       sorvena-tool count DIR FILE [--post]\n"

           "       sorvena-tool wine-list-html DIR OUT_FOLDER [--url URL]\n"
           "       sorvena-tool orders DIR [--save | --receive LINE QTY | --export ORDER OUT]\n"
           "Every command on a cellar folder DIR also takes --server CONNECTION: the cellar is then the one\n"
           "on that PostgreSQL server, and DIR gives only the language, the prints and the files written.\n";
}
} // namespace

// Only argv[1] is read before the application object is built; everything after it reaches the
// chosen command as a QStringList.
int main(int argc, char** argv)
{
    // Printing lays out text with fonts, which needs the GUI side of Qt, without a screen when there is none.
    const bool print =
        argc > 1 && (std::string_view(argv[1]) == "print" || std::string_view(argv[1]) == "wine-list-html" ||
                      std::string_view(argv[1]) == "orders");
    // The offscreen platform is forced only when the user chose no platform and neither an X11 nor
    // a Wayland display is set. It has to be set here, before the QGuiApplication below is
    // constructed and reads it.
    if (print && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Both application types derive from QCoreApplication, so one unique_ptr owns either of them.
    // It stays alive until main returns, so the whole command runs inside it.
    std::unique_ptr<QCoreApplication> app(print ? new QGuiApplication(argc, argv) : new QCoreApplication(argc, argv));
    // arguments() has the program path at index 0; mid(1) drops it, leaving the command name
    // followed by its own arguments.
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty()) {
        usage(std::cerr);
        // Status 2 marks a usage error, the same value the unknown-command path returns at the
        // end.
        return 2;
    }
    // takeFirst removes the command name, so each handler sees only its own arguments. For
    // example, "dump f.d --password P" reaches dumpCommand as {f.d, --password, P}.
    const QString command = args.takeFirst();
    if (command == QLatin1String("newdb"))
        return newdbCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("import"))
        return importCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("dump"))
        return dumpCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("convert"))
        return convertCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("print"))
        return printCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("export-csv"))
        return exportCsvCommand(args, std::cout, std::cerr);
    // import-csv is the only command that is also handed std::cin.
    if (command == QLatin1String("import-csv"))
        return importCsvCommand(args, std::cin, std::cout, std::cerr);
    if (command == QLatin1String("copy-to-server"))
        return copyToServerCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("copy-from-server"))
        return copyFromServerCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("backup"))
        return backupCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("move"))
        return moveCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("reverse"))
        return reverseCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("stats"))
        return statsCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("count"))
        return countCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("orders"))
        return ordersCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("wine-list-html"))
        return wineListHtmlCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("demo"))
        return demoCommand(args, std::cout, std::cerr);
    // Reached when the name matched none of the comparisons above.
    usage(std::cerr);
    return 2;
}
