#include "SideTables.h"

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
    // One row per journal row that carries more than the journal holds. "Storno" names the journal
    // row a reversal undoes; the card's ID is kept because the journal knows only the card's code.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Giornale_note\" ("
                           "\"ID_Giornale\" INTEGER PRIMARY KEY, \"ID_Scheda\" INTEGER, "
                           "\"Motivo\" VARCHAR(50), \"Nota\" VARCHAR(255), \"Storno\" INTEGER)"));
    db.exec(QStringLiteral(
        "CREATE INDEX IF NOT EXISTS \"Giornale_note_scheda\" ON \"Giornale_note\" (\"ID_Scheda\")"));
    db.exec(QStringLiteral(
        "CREATE UNIQUE INDEX IF NOT EXISTS \"Giornale_note_storno\" ON \"Giornale_note\" (\"Storno\")"));
    // The journal is looked up by card code from the journal window; an index is no column, so an
    // older program reads the table as before.
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS \"Giornale_codice\" ON \"Giornale\" (\"Codice\")"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Motivi\" ("
                           "\"Ordine\" INTEGER PRIMARY KEY, \"Chiave\" VARCHAR(50) NOT NULL)"));
    // The day from which a wine is ready, beside the card's own drink-by day.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Schede_bere\" ("
                           "\"ID_Scheda\" INTEGER PRIMARY KEY, \"Bere_dal\" VARCHAR(10))"));
    // A stock-take: its snapshot of every counted card's stock, and the counts entered since.
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Inventario\" ("
                           "\"ID\" INTEGER PRIMARY KEY, \"Inizio\" VARCHAR(19), \"Stato\" VARCHAR(1), "
                           "\"Selezione\" VARCHAR(255))"));
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS \"Inventario_righe\" ("
                           "\"ID_Inventario\" INTEGER, \"ID_Scheda\" INTEGER, \"Giacenza\" DOUBLE PRECISION, "
                           "\"Contate\" DOUBLE PRECISION, PRIMARY KEY (\"ID_Inventario\", \"ID_Scheda\"))"));
}

} // namespace SideTables
