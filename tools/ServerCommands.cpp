/*
 * Moves a cellar between a file and a server, and saves a server's database as a backup. Both copy
 * commands open two Database objects and hand them to ServerCopy, which returns the numbers of
 * cards and journal rows copied. The backup runs pg_dump as a separate process into a ".part" file
 * and renames it onto the target only after the dump succeeded. Usage errors end with status 2 and
 * failures with 1.
 */
#include "ServerCommands.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "ServerConnection.h"
#include "ServerCopy.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QVersionNumber>

namespace {
// Every failure is printed on one line after the tool's name.
void fail(std::ostream& err, const QString& text)
{
    err << "sorvena-tool: " << text.toStdString() << "\n";
}

// pg_dump from the PATH, or the newest one the server packages install.
QString findPgDump()
{
    // A pg_dump found on the PATH is used first.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_dump"));
    if (!onPath.isEmpty())
        return onPath;
    // Otherwise each version folder holding bin/pg_dump is considered and the highest version is
    // kept.
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    QVersionNumber best;
    QString found;
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = root.filePath(v + QStringLiteral("/bin/pg_dump"));
        // Compared as version numbers, so "16" beats "9"; a folder name that does not parse as a
        // version is never greater than the starting empty version.
        if (QFileInfo::exists(path) && QVersionNumber::fromString(v) > best) {
            best = QVersionNumber::fromString(v);
            found = path;
        }
    }
    return found;
}
} // namespace

int copyToServerCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    QStringList rest = args;
    // --append may stand anywhere; it is removed so that exactly DIR and CONNECTION must remain.
    const bool append = rest.removeAll(QStringLiteral("--append")) > 0;
    if (rest.size() != 2) {
        err << "usage: sorvena-tool copy-to-server DIR CONNECTION [--append]\n";
        return 2;
    }
    const QString path = QDir(rest[0]).filePath(CellarSchema::fileName());
    try {
        Database file;
        file.setFileName(path);
        file.open();
        Database server;
        server.setServer(rest[1]);
        // The target server is opened with setExpectCellar(false), unlike copy-from-server, where
        // the server is the source.
        server.setExpectCellar(false);
        server.open();
        const ServerCopy::Counts n = ServerCopy::toServer(file, server, append);
        out << "Copied " << n.cards << " cards and " << n.journal << " journal rows to "
            << server.describe().toStdString() << "\n";
    } catch (const DataSetError& e) {
        fail(err, e.message());
        return 1;
    }
    return 0;
}

int copyFromServerCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    if (args.size() != 2) {
        err << "usage: sorvena-tool copy-from-server CONNECTION DIR\n";
        return 2;
    }
    const QDir dir(args[1]);
    // The folder must exist already; the cellar file inside it is made by fromServer.
    if (!dir.exists()) {
        fail(err, QStringLiteral("the folder %1 does not exist").arg(args[1]));
        return 1;
    }
    const QString path = dir.filePath(CellarSchema::fileName());
    try {
        Database server;
        server.setServer(args[0]);
        server.open();
        const ServerCopy::Counts n = ServerCopy::fromServer(server, path);
        out << "Copied " << n.cards << " cards and " << n.journal << " journal rows from "
            << server.describe().toStdString() << " to " << QDir::toNativeSeparators(path).toStdString()
            << "\n";
    } catch (const DataSetError& e) {
        fail(err, e.message());
        return 1;
    }
    return 0;
}

int backupCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    // Exactly "--server CONNECTION FILE", in this order.
    if (args.size() != 3 || args[0] != QLatin1String("--server")) {
        err << "usage: sorvena-tool backup --server CONNECTION FILE\n";
        return 2;
    }
    QString error;
    const ServerConnection connection = ServerConnection::parse(args[1], &error);
    if (connection.isNull()) {
        fail(err, QStringLiteral("The server connection cannot be read: %1.").arg(error));
        return 1;
    }
    const QString target = args[2];
    // An existing target file stops the backup before pg_dump is even looked for.
    if (QFileInfo::exists(target)) {
        fail(err,
             QStringLiteral("The file %1 exists already: a backup is never written over it.").arg(target));
        return 1;
    }
    const QString pgDump = findPgDump();
    if (pgDump.isEmpty()) {
        fail(err, QStringLiteral("pg_dump was not found: install the PostgreSQL client programs (package "
                                 "postgresql-client)."));
        return 1;
    }
    // Written aside, then put in place whole: a dump cut short never stands under the backup's name.
    const QString part = target + QStringLiteral(".part");
    // Any ".part" left over from an earlier run is removed before the new dump.
    QFile::remove(part);
    QProcess dump;
    dump.setProcessChannelMode(QProcess::SeparateChannels);
    // The connection goes as one argument, never through a shell; libpq finds any password itself.
    dump.start(pgDump, {QStringLiteral("--format=custom"), QStringLiteral("--file=") + part,
                        QStringLiteral("--dbname=") + connection.text()});
    // No time limit; a crash or a non-zero exit both count as failure, and pg_dump's error output
    // becomes the message.
    if (!dump.waitForFinished(-1) || dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0) {
        QFile::remove(part);
        fail(err, QStringLiteral("The backup of %1 on the server %2 failed: %3")
                      .arg(connection.database(), connection.server(),
                           QString::fromLocal8Bit(dump.readAllStandardError()).trimmed()));
        return 1;
    }
    // QFile::rename does not replace an existing file, so a target created during the dump makes
    // this fail, and the part file is removed.
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        fail(err, QStringLiteral("Cannot write %1").arg(target));
        return 1;
    }
    out << "Saved " << connection.database().toStdString() << " (" << connection.server().toStdString()
        << ") to " << QDir::toNativeSeparators(target).toStdString() << "\n";
    return 0;
}
