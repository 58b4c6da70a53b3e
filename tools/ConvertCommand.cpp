/*
 * Turns ACCESS_FILE into a cellar, either as the cellar file in DIR or, with --server, into a
 * server's cellar by way of a temporary cellar file. convertCommand checks the arguments, sends
 * the converter's log lines to out and picks the route. convertToServer converts into a temporary
 * folder, opens that file and the server, and hands both to ServerCopy::toServer. The exit status
 * is 2 for a usage error, 1 for a failed conversion or copy, and 0 on success.
 */
#include "ConvertCommand.h"

#include "AccessConverter.h"
#include "CellarInUse.h"
#include "CellarPlace.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "ServerCopy.h"

#include <QDir>
#include <QTemporaryDir>

namespace {
const char* const kUsage = "usage: sorvena-tool convert ACCESS_FILE DIR\n"
                           "       sorvena-tool convert ACCESS_FILE [DIR] --server CONNECTION\n";

// The converted cellar goes to the server the way copy-to-server takes a cellar file: every row with
// its ID in one transaction, refused when the server's cellar holds cards or movements already.
int convertToServer(AccessConverter& converter, const QString& accessFile, const CellarPlace& place,
                    std::ostream& out, std::ostream& err)
{
    // The temporary folder and the converted file in it are removed when work goes out of scope,
    // whether the copy succeeds, fails or throws.
    QTemporaryDir work;
    if (!work.isValid()) {
        err << "sorvena-tool: no temporary folder for the conversion: " << work.errorString().toStdString()
            << "\n";
        return 1;
    }
    const QString converted = work.filePath(CellarSchema::fileName());
    if (!converter.convert(accessFile, converted)) {
        err << "sorvena-tool: " << converter.error().toStdString() << "\n";
        return 1;
    }
    try {
        Database file;
        file.setFileName(converted);
        file.open();
        Database server;
        server.setServer(place.server());
        // This is the same setting used when a new server database is opened to create the schema,
        // so the server need not hold the cellar's tables yet when it is opened.
        server.setExpectCellar(false);
        server.open();
        const ServerCopy::Counts n = ServerCopy::toServer(file, server, false);
        out << "Copied " << n.cards << " cards and " << n.journal << " journal rows to "
            << server.describe().toStdString() << "\n";
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    }
    return 0;
}
} // namespace

int convertCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    // With --server the DIR may be left out, so one or two names pass; without it exactly two are
    // needed. For example, a lone ["old.mdb"] is a usage error unless --server was given, and any
    // name starting with "--" is taken for a stray option.
    const bool named = args.size() == 2 || (place.isServer() && args.size() == 1);
    if (!named || args[0].startsWith(QLatin1String("--")) || args.last().startsWith(QLatin1String("--"))) {
        err << kUsage;
        return 2;
    }
    AccessConverter converter;
    converter.setLog([&out](const QString& line) { out << line.toStdString() << "\n" << std::flush; });
    if (place.isServer())
        return convertToServer(converter, args[0], place, out, err);
    const QDir dir(args[1]);
    const QString target = dir.filePath(CellarSchema::fileName());
    // An open cellar only draws a warning on err, and the conversion still goes ahead.
    if (cellarHeldByAnotherProgram(dir.path()))
        err << "sorvena-tool: warning: another program (the cellar program?) has the cellar in "
            << QDir::toNativeSeparators(dir.path()).toStdString() << " open\n";
    if (!converter.convert(args[0], target)) {
        err << "sorvena-tool: " << converter.error().toStdString() << "\n";
        return 1;
    }
    out << "Created " << QDir::toNativeSeparators(target).toStdString() << "\n";
    return 0;
}
