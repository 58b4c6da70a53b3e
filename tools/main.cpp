#include "ConvertCommand.h"
#include "DemoCommand.h"
#include "DumpCommand.h"
#include "ImportCommand.h"
#include "NewDbCommand.h"

#include <QCoreApplication>
#include <iostream>

namespace {
void usage(std::ostream& err)
{
    err << "usage: sorvena-tool newdb DIR\n"
           "       sorvena-tool import OLD NEW [--password P] [--overwrite] [--append]\n"
           "       sorvena-tool dump FILE [--password P]\n"
           "       sorvena-tool demo DIR\n"
           "       sorvena-tool convert ACCESS_FILE DIR\n";
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        usage(std::cerr);
        return 2;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("newdb"))
        return newdbCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("import"))
        return importCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("dump"))
        return dumpCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("convert"))
        return convertCommand(args, std::cout, std::cerr);
    if (command == QLatin1String("demo"))
        return demoCommand(args, std::cout, std::cerr);
    usage(std::cerr);
    return 2;
}
