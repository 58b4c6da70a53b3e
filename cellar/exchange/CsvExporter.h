#pragma once

#include <QDate>
#include <QString>

class Database;
class ProgressSink;

// Writes every column of the cards, or of the journal rows of a date range, to a spreadsheet file
// under the stored column names (the same in every language), in the order of the card number or
// of the journal. What it writes, the importer reads back unchanged.
class CsvExporter
{
public:
    explicit CsvExporter(Database& db) : m_db(db) {}

    // Told how far the export has got; when it asks to stop, no file is written (an earlier file of
    // that name stays as it was) and cancelled() says so. May be null.
    void setProgress(ProgressSink* progress) { m_progress = progress; }
    bool cancelled() const { return m_cancelled; }

    // Returns the rows written (0 when stopped); throws DataSetError for the database and std::runtime_error,
    // naming the file, when it cannot be written (an earlier file of that name then stays as it was).
    int exportCards(const QString& path);
    // Both days inclusive; an invalid day leaves that end open.
    int exportJournal(const QString& path, const QDate& from, const QDate& to);

private:
    int exportTable(const QString& table, const QString& path, const QString& where,
                    const QVariantList& values);

    Database& m_db;
    ProgressSink* m_progress = nullptr;
    bool m_cancelled = false;
};
