#pragma once

#include "TableDef.h"

#include <QStringList>

class Database;

// The cellar's five tables on a PostgreSQL server, with the same names and columns as in a cellar
// file, and what only a server needs: a version on every row (raised by the server at every change,
// so an edit knows whether the row is still the one it started from), a row number for the table
// that has no ID, triggers that tell the other workstations what changed, and the schema's version.
class ServerSchema
{
public:
    static constexpr int version = 1;

    // The column that numbers a table's rows: its ID, or the server-only one.
    static QString rowIdColumn(const TableDef& table);
    static QString versionColumn() { return QStringLiteral("sorvena_version"); }
    // The channel the triggers tell their changes on.
    static QString channel() { return QStringLiteral("sorvena"); }
    // The table holding the schema's version; a server database without it holds no cellar.
    static QString versionTable() { return QStringLiteral("sorvena_schema"); }

    static QStringList createStatements();
    // The same in two steps, for a copy that fills the tables in between: the tables with their
    // columns and checks, the schema's version and the triggers' functions; then the keys, indexes,
    // side tables and triggers, which rows already stored cost less to get once than row by row.
    static QStringList tableStatements();
    static QStringList keyStatements();
    // The tables other features keep beside the five (journal notes, reasons, drinking windows, the
    // stock-take, purchase orders) in the server's own words: numbers the server gives as identities,
    // floating values as double precision. Each made only when missing.
    static QStringList sideTableStatements();
    // Makes the side tables a server cellar made by an older program lacks; one look when none is.
    static void ensureSideTables(Database& db);
    // Creates the cellar on an open, empty server database in one transaction, with the rows a
    // new cellar is delivered with unless empty. Nothing is left behind when it fails.
    static void create(Database& db, bool withInstallationData = true);
    // True when the server database holds the cellar's tables.
    static bool present(Database& db);
    // Numbers given by the server go on from the largest ID stored (after a copy that kept them).
    static void resetIdentities(Database& db);
};
