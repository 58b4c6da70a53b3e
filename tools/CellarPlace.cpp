/*
 * Works out from one command-line option whether a tool command reaches its cellar as the file in
 * a folder or through a server connection. take() has to run first: it strips the option from the
 * arguments and fills m_server, and every other method branches on whether m_server is empty.
 * describe() and requireCellar() serve before anything is opened, while open() and connect() point
 * a Database or a CellarData at the chosen place.
 */
#include "CellarPlace.h"

#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"

#include <QFileInfo>

bool CellarPlace::take(QStringList& args, std::ostream& err)
{
    // Only the first "--server" is taken out; a repeated one stays in args for the command's own
    // parsing to meet.
    const int at = args.indexOf(QStringLiteral("--server"));
    if (at < 0)
        return true;
    // A missing or blank value is refused, e.g. ["DIR", "--server"] gives at = 1 and size 2, so at
    // + 1 is out of range.
    if (at + 1 >= args.size() || args[at + 1].trimmed().isEmpty()) {
        err << "sorvena-tool: --server wants a connection, such as \"host=cellar.local dbname=cellar\" or "
               "\"service=cellar\"\n";
        return false;
    }
    m_server = args[at + 1];
    args.remove(at, 2);
    return true;
}

QString CellarPlace::describe(const QDir& dir) const
{
    if (isServer()) {
        Database db;
        db.setServer(m_server);
        return db.describe();
    }
    return QDir::toNativeSeparators(dir.absoluteFilePath(CellarSchema::fileName()));
}

void CellarPlace::requireCellar(const QDir& dir) const
{
    if (!isServer() && !QFileInfo::exists(dir.absoluteFilePath(CellarSchema::fileName())))
        throw DataSetError(
            QStringLiteral("There is no cellar in %1").arg(QDir::toNativeSeparators(dir.path())));
}

void CellarPlace::open(Database& db, const QDir& dir) const
{
    // On a server too: the folder's own files (an import's log, a map of columns) stay in the folder.
    db.setFileName(dir.absoluteFilePath(CellarSchema::fileName()));
    db.setServer(m_server);
    db.open();
}

void CellarPlace::connect(CellarData& data, const QDir& dir) const
{
    if (isServer())
        data.connectToServer(m_server);
    else
        data.connectTo(dir.absoluteFilePath(CellarSchema::fileName()));
}
