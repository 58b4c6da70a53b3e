#include "NewDbCommand.h"

#include "BuiltInFiles.h"
#include "CellarSchema.h"
#include "DataSetError.h"

#include <QDir>
#include <exception>

int newdbCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 1) {
        err << "usage: sorvena-tool newdb DIR\n";
        return 2;
    }
    const QDir dir(args.first());
    if (!dir.exists()) {
        err << "sorvena-tool: the folder " << args.first().toStdString() << " does not exist\n";
        return 1;
    }
    const QString path = dir.filePath(CellarSchema::fileName());
    try {
        BuiltInFiles::createCellar(dir.path());
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "sorvena-tool: " << e.what() << "\n";
        return 1;
    }
    out << "Created " << QDir::toNativeSeparators(path).toStdString() << "\n";
    return 0;
}
