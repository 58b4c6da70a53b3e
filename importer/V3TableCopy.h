#pragma once

#include "ImportMapping.h"

#include <QString>

#include <vector>

class Database;
class ImportObserver;
class ProgressSink;
class TableWriter;
class TVolgaTable;

// Stores every record of an open version-3 table as a new row of a cellar table, in the order the
// reader delivers them, inside the transaction the caller holds. When a row fails, the failure goes on
// to the caller, whose rollback takes back the rows stored before it.
class V3TableCopy
{
public:
    V3TableCopy(Database& db, ImportObserver& observer, const std::vector<ImportColumn>& mapping)
        : m_db(db), m_observer(observer), m_mapping(mapping)
    {
    }

    // How many rows pass between two progress reports.
    static constexpr qint64 progressStep = 2000;

    // Thrown when the progress sink asks to stop: the caller's rollback takes back the rows stored.
    struct Stopped
    {
    };
    // Asked at each progress report whether to go on; may be null.
    void setProgress(ProgressSink* progress) { m_progress = progress; }

    void copy(TVolgaTable& source, TableWriter& target);

private:
    void copyRows(TVolgaTable& source, TableWriter& target);
    void report(const QString& table, qint64 done, qint64 total);

    Database& m_db;
    ImportObserver& m_observer;
    const std::vector<ImportColumn>& m_mapping;
    ProgressSink* m_progress = nullptr;
};
