/*
 * Creates an empty cellar database, either as files in an existing folder through
 * BuiltInFiles::createCellar or on a server through ServerSchema::create. It reports where the
 * cellar went on out and any errors on err. Exit status is 2 for bad arguments, 1 for a missing
 * folder or a creation error, and 0 on success.
 */
#include "NewDbCommand.h"

#include "BuiltInFiles.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "ServerSchema.h"

#include <QDir>
#include <exception>

namespace {
// The five tables and the server's own parts in one transaction: a failure leaves the database empty.
int newServerCellar(const QString& connection, std::ostream& out, std::ostream& err)
{
    Database db;
    db.setServer(connection);
    db.setExpectCellar(false);
    try {
        db.open();
        ServerSchema::create(db);
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    }
    out << "Created the cellar in " << db.describe().toStdString() << "\n";
    return 0;
}
} // namespace

int newdbCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    // Only the exact form --server CONNECTION selects the server path; any other two-argument form
    // falls through to the usage text.
    if (args.size() == 2 && args.first() == QLatin1String("--server"))
        return newServerCellar(args.last(), out, err);
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        err << "usage: sorvena-tool newdb DIR\n"
               "       sorvena-tool newdb --server CONNECTION\n";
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
