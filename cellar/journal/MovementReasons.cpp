/*
 * Keeps the list of movement reasons in the Motivi side table, falling back to the built-in keys
 * when the table is missing or empty. It also maps between keys and the names shown through a
 * translation function. resolve and keysFromNames go through displayName, so a built-in reason
 * matches both its key and its translated caption.
 */
#include "MovementReasons.h"

#include "DataSetError.h"
#include "Database.h"
#include "SideTables.h"

#include <QSqlQuery>

namespace {
QString captionKey(const QString& key)
{
    // For example "venduto" becomes "[MOTIVO_VENDUTO]".
    return QLatin1Char('[') + QStringLiteral("MOTIVO_") + key.toUpper() + QLatin1Char(']');
}
} // namespace

QStringList MovementReasons::builtInKeys()
{
    return {QStringLiteral("venduto"), QStringLiteral("bevuto"),       QStringLiteral("regalo"),
            QStringLiteral("rotto"),   QStringLiteral("degustazione"), correctionKey()};
}

bool MovementReasons::isBuiltIn(const QString& key)
{
    return builtInKeys().contains(key);
}

QStringList MovementReasons::load(Database& db)
{
    if (!SideTables::exists(db, SideTables::reasons()))
        return builtInKeys();
    QStringList keys;
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"Chiave\" FROM \"Motivi\" ORDER BY \"Ordine\""));
    while (q.next()) {
        const QString key = q.value(0).toString().trimmed();
        // Blank keys and exact repeats are skipped, keeping the first in Ordine order.
        if (!key.isEmpty() && !keys.contains(key))
            keys << key;
    }
    return keys.isEmpty() ? builtInKeys() : keys;
}

void MovementReasons::save(Database& db, const QStringList& keys)
{
    QStringList clean;
    for (const QString& k : keys) {
        const QString key = k.trimmed().left(50);
        // Repeats are compared without regard to case here, so "Bevuto" after "bevuto" is dropped;
        // keys are cut to 50 characters before the check.
        if (!key.isEmpty() && !clean.contains(key, Qt::CaseInsensitive))
            clean << key;
    }
    SideTables::ensure(db);
    db.transaction();
    try {
        db.exec(QStringLiteral("DELETE FROM \"Motivi\""));
        for (int i = 0; i < clean.size(); ++i)
            db.exec(QStringLiteral("INSERT INTO \"Motivi\" (\"Ordine\", \"Chiave\") VALUES (?, ?)"),
                    {i + 1, clean[i]});
        db.commit();
    } catch (...) {
        db.rollback();
        throw;
    }
}

QString MovementReasons::displayName(const QString& key, const Translate& traduci)
{
    if (isBuiltIn(key) && traduci) {
        const QString shown = traduci(captionKey(key));
        // A translation that is empty or returns the caption key itself means none exists, so the
        // key is shown.
        if (!shown.isEmpty() && shown != captionKey(key))
            return shown;
    }
    return key;
}

QString MovementReasons::resolve(const QString& given, const QStringList& keys, const Translate& traduci)
{
    const QString wanted = given.trimmed();
    if (wanted.isEmpty())
        return {};
    // The given list is searched first, then any built-in key it lacks; the first match wins.
    QStringList candidates = keys;
    for (const QString& key : builtInKeys())
        if (!candidates.contains(key))
            candidates << key;
    for (const QString& key : candidates)
        if (key.compare(wanted, Qt::CaseInsensitive) == 0 ||
            displayName(key, traduci).compare(wanted, Qt::CaseInsensitive) == 0)
            return key;
    return {};
}

QStringList MovementReasons::keysFromNames(const QStringList& names, const Translate& traduci)
{
    QStringList keys;
    for (const QString& name : names) {
        const QString key = resolve(name, builtInKeys(), traduci);
        // A name matching no built-in reason stays as the user typed it, trimmed.
        keys << (key.isEmpty() ? name.trimmed() : key);
    }
    return keys;
}
