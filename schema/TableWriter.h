#pragma once

#include "FieldList.h"
#include "Record.h"
#include "TableDef.h"

#include <QVariantList>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

class Database;
class PgCopyWriter;
struct sqlite3_stmt;

// Appends rows to one cellar table: the bulk path for the importers. On a cellar file through one
// prepared statement, each row stored by its post; on a server by COPY, a chunk of rows at a time
// (see PgCopyWriter), so that a refusal may show only at a later post or at finish(). Columns not set
// in a row get what the database gives a new row. Transactions are the caller's (their commit sends
// what is left, their rollback drops it); a writer must go before its database is closed.
class TableWriter
{
public:
    // Whether the auto-increment column is the database's to assign or written as given (a cellar
    // brought across keeps its numbers).
    enum class Ids { Assigned, Kept };

    TableWriter(Database& db, const QString& tableName, Ids ids = Ids::Assigned);
    // A table beside the cellar's five, described by the caller (the columns it writes).
    TableWriter(Database& db, const TableDef& table, Ids ids);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    // Forgets the values set so far: the next post stores a new row's defaults for every column not set.
    void newRow();
    void setValue(const QString& field, const QVariant& value) { setValue(columnOf(field), value); }
    // The bulk path: find a column once, then set it by position for every row.
    int columnOf(const QString& field) const;
    // Same conversions as a data set applies to a typed value.
    void setValue(int column, const QVariant& value);

    // Typed values go straight to the engine, with no variant or Unicode string on the way.
    void setNull(int column);
    void setText(int column, std::string_view utf8);
    // The same without a copy: the caller keeps the bytes unchanged until the row is posted.
    void setTextKept(int column, std::string_view utf8);
    void setDouble(int column, double value);
    void setInteger(int column, qint64 value);
    // A date column's stored form, written without a date object; throws DataSetError for a moment
    // that does not exist (month 13, 30 February, year 0 ...).
    void setDateTime(int column, int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

    // Stores the row; throws DataSetError with the engine's text when the database refuses it.
    void post();
    // Sends the rows a server has not had yet; throws DataSetError when it refuses them.
    void finish();
    // The table's rows, with every row posted so far.
    qint64 rowCount();
    const TableDef& tableDef() const { return m_table; }

private:
    void check(int rc);
    FieldKind kindOf(int column) const { return m_table.fields[m_columns[column]].kind; }

    Database& m_db;
    TableDef m_table;
    std::shared_ptr<FieldList> m_fields;
    QList<int> m_columns; // stored columns written by the statement
    sqlite3_stmt* m_insert =
        nullptr; // bound through the engine itself: Qt's binding costs more than the insert
    std::unique_ptr<PgCopyWriter> m_copy;      // on a server instead of m_insert
    std::vector<char> m_set;                   // columns given a value in this row
    std::vector<std::array<char, 20>> m_dates; // each column's date text, kept until the row is posted
    Record m_scratch;                          // converts one variant at a time, without a record per value
};
