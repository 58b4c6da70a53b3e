#pragma once

#include "FieldList.h"
#include "Record.h"
#include "TableDef.h"

#include <QVariantList>

class Database;
struct sqlite3_stmt;

// Appends rows to one cellar table through one prepared statement: the bulk path for the importer.
// Columns not set in a row get what the database gives a new row. Transactions are the caller's;
// a writer must go before its database is closed.
class TableWriter
{
public:
    TableWriter(Database& db, const QString& tableName);
    ~TableWriter();
    TableWriter(const TableWriter&) = delete;
    TableWriter& operator=(const TableWriter&) = delete;

    void newRow();
    void setValue(const QString& field, const QVariant& value) { setValue(columnOf(field), value); }
    // The bulk path: find a column once, then set it by position for every row.
    int columnOf(const QString& field) const;
    void setValue(int column, const QVariant& value);
    // Stores the row; throws DataSetError with the engine's text when the database refuses it.
    void post();
    qint64 rowCount();
    const TableDef& tableDef() const { return m_table; }

private:
    Database& m_db;
    TableDef m_table;
    std::shared_ptr<FieldList> m_fields;
    QList<int> m_columns; // stored columns written by the statement (all but the auto-increment)
    sqlite3_stmt* m_insert = nullptr; // bound through the engine itself: Qt's binding costs more than the insert
    QVariantList m_blank; // a new row's values, made once
    Record m_scratch;     // converts one value at a time, without a record per value
    QVariantList m_row;
};
