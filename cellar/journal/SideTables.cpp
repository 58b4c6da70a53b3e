#include "SideTables.h"

#include "CellarSchema.h"
#include "Database.h"
#include "ServerSchema.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace SideTables {

bool exists(Database& db, const QString& table)
{
    // On a server the catalogue is asked directly, for the name exactly as written.
    if (db.isServer()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT to_regclass(quote_ident(?)) IS NOT NULL"), {table});
        return q.next() && q.value(0).toBool();
    }
    const QStringList tables = db.connection().tables();
    for (const QString& name : tables)
        if (name.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ensure(Database& db)
{
    // A server has its own words for them (numbers it gives, double precision).
    if (db.isServer())
        return ServerSchema::ensureSideTables(db);
    // One look at the catalogue: this runs before every movement.
    const QStringList tables = db.connection().tables();
    const auto has = [&tables](const QString& name) { return tables.contains(name, Qt::CaseInsensitive); };
    if (has(notes()) && has(reasons()) && has(drinkFrom()) && has(counts()) && has(countLines()))
        return;
    for (const QString& sql : CellarSchema::sideTableStatements())
        db.exec(sql);
}

} // namespace SideTables
