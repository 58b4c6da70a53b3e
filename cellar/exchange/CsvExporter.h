#pragma once

#include <QDate>
#include <QString>

class Database;

// Writes every column of the cards, or of the journal rows of a date range, to a spreadsheet file
// under the stored column names (the same in every language), in the order of the card number or
// of the journal. What it writes, the importer reads back unchanged.
class CsvExporter
{
public:
    explicit CsvExporter(Database& db) : m_db(db) {}

    // Returns the rows written; throws DataSetError for the database and std::runtime_error, naming
    // the file, when it cannot be written (an earlier file of that name then stays as it was).
    int exportCards(const QString& path);
    // Both days inclusive; an invalid day leaves that end open.
    int exportJournal(const QString& path, const QDate& from, const QDate& to);

private:
    int exportTable(const QString& table, const QString& path, const QString& where,
                    const QVariantList& values);

    Database& m_db;
};
