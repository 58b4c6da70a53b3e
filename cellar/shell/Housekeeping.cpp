#include "Housekeeping.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>
#include <cstdio>

namespace {

// A fresh empty file with the prefix "mdb" in the folder; VACUUM INTO accepts an empty target.
QString freshTempFile(const QString& folder)
{
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("mdbXXXXXX.tmp")));
    temp.setAutoRemove(false);
    if (!temp.open())
        throw DataSetError(QStringLiteral("Cannot create a temporary file in %1: %2")
                               .arg(QDir::toNativeSeparators(folder), temp.errorString()));
    return temp.fileName();
}

void vacuumInto(Database& db, const QString& target)
{
    db.exec(QStringLiteral("VACUUM INTO ?"), {target});
}

// Takes the place of target in one step, so target is either the old or the new file, never half of it.
bool replace(const QString& from, const QString& target)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

Housekeeping::Housekeeping(const QString& folder) : checkCopy(&Housekeeping::integrityCheck), m_folder(folder)
{
}

QString Housekeeping::path(const QString& name) const
{
    return QDir(m_folder).filePath(name);
}

bool Housekeeping::integrityCheck(const QString& file, QString& error)
{
    const QString name = QStringLiteral("sorvena-check-") + QUuid::createUuid().toString();
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next())
                error = q.lastError().text();
            else if (q.value(0).toString() != QLatin1String("ok"))
                error = q.value(0).toString();
            else
                ok = true;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

Housekeeping::Outcome Housekeeping::run()
{
    if (QFileInfo::exists(path(CellarSchema::markerFileName())))
        return Outcome::Skipped;
    const QString dbPath = path(CellarSchema::fileName());
    if (!QFileInfo(dbPath).isFile())
        return Outcome::NoDatabase;

    Database db;
    db.setFileName(dbPath);
    db.open();
    if (db.heldElsewhere())
        throw DataSetError(QStringLiteral("The database %1 is in use by another program: it was neither "
                                          "copied nor compacted.")
                               .arg(QDir::toNativeSeparators(dbPath)));

    // A failed backup does not stop the compaction, which never risks the database.
    bool backedUp = false;
    QString backupTemp;
    try {
        backupTemp = freshTempFile(m_folder);
        vacuumInto(db, backupTemp);
        backedUp = replace(backupTemp, path(CellarSchema::backupFileName()));
    } catch (const DataSetError&) {
        backedUp = false;
    }
    if (!backedUp && !backupTemp.isEmpty())
        QFile::remove(backupTemp);

    const QString compacted = freshTempFile(m_folder);
    try {
        vacuumInto(db, compacted);
        QString error;
        if (!checkCopy(compacted, error))
            throw DataSetError(QStringLiteral("The compacted copy of %1 failed its check (%2); the database "
                                              "was left as it was.")
                                   .arg(QDir::toNativeSeparators(dbPath), error));
        db.close();
        if (!replace(compacted, dbPath))
            throw DataSetError(
                QStringLiteral("Cannot replace %1 by its compacted copy; the database was left "
                               "as it was.")
                    .arg(QDir::toNativeSeparators(dbPath)));
    } catch (const DataSetError&) {
        QFile::remove(compacted);
        throw;
    }
    return backedUp ? Outcome::Compacted : Outcome::CompactedNoBackup;
}
