#pragma once

#include "TableDef.h"

#include <QStringList>

class Database;

// The definition of the cellar database: five tables, their columns in stored order, and the rows
// that a new cellar is delivered with.
class CellarSchema
{
public:
    static const QList<TableDef>& tables();
    // Case-insensitive lookup; a null TableDef when the name is not one of the five tables.
    static const TableDef& table(const QString& name);

    static QStringList createStatements();

    // Creates dir/sorvena.mdb with the tables and the installation data in one transaction.
    // Throws DataSetError when the file exists already or cannot be written; never leaves a half-made file.
    static void createDatabase(const QString& filePath);

    static QString fileName() { return QStringLiteral("sorvena.mdb"); }
    static QString backupFileName() { return QStringLiteral("sorvena_backup.mdb"); }
    static QString markerFileName() { return QStringLiteral("sorvena.ldb"); }

    // The rows a new cellar is delivered with, into its empty tables (a file's or a server's).
    static void writeInstallationData(Database& db);

    // A print of the catalogue a new cellar is delivered with: caption key, menu position, template,
    // card order (a sort choice, "*" the user's pick, "G" none), and what it lists ("C" cards, "G" the
    // journal, "S" the statistics, "I" the open count).
    struct DeliveredPrint
    {
        QString stampa;
        int ordine = 0;
        QString tracciato, ordinamento, selezione;
    };
    static QList<DeliveredPrint> deliveredPrints();
    // Which delivered prints a cellar was given, by template, beside the five tables: a print the
    // user removed from the catalogue is not given again. Made when missing.
    static QString deliveredPrintsTable() { return QStringLiteral("Stampe_consegnate"); }
    static void createDeliveredPrintsTable(Database& db);

    // The tables beside the five that hold what they have no column for (a movement's reason and
    // note, a wine's "drink from" day, stock-takes, purchase orders, the prints delivered), in an
    // order where a table comes after the ones it refers to. They live in every engine; the programs
    // make them when they first write to them.
    static QStringList sideTables();
    // The file engine's statements that make them when missing (the server's: ServerSchema).
    static QStringList sideTableStatements();
};
