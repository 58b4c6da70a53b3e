#include "ConvertCommand.h"

#include "AccessConverter.h"
#include "CellarInUse.h"
#include "CellarSchema.h"

#include <QDir>

int convertCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2 || args[0].startsWith(QLatin1String("--")) ||
        args[1].startsWith(QLatin1String("--"))) {
        err << "usage: sorvena-tool convert ACCESS_FILE DIR\n";
        return 2;
    }
    const QDir dir(args[1]);
    const QString target = dir.filePath(CellarSchema::fileName());
    if (cellarHeldByAnotherProgram(dir.path()))
        err << "sorvena-tool: warning: another program (the cellar program?) has the cellar in "
            << QDir::toNativeSeparators(dir.path()).toStdString() << " open\n";
    AccessConverter converter;
    converter.setLog([&out](const QString& line) { out << line.toStdString() << "\n" << std::flush; });
    if (!converter.convert(args[0], target)) {
        err << "sorvena-tool: " << converter.error().toStdString() << "\n";
        return 1;
    }
    out << "Created " << QDir::toNativeSeparators(target).toStdString() << "\n";
    return 0;
}
