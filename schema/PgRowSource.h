#pragma once

#include "RowSource.h"
#include "TableDef.h"

#include <QHash>

class Database;

// Rows of one table (or of one read-only statement) of a cellar on a PostgreSQL server, read through
// libpq as text and taken into the held rows as the file engine would give them. Every stored row
// carries a version the server raises at each change: a store goes through only while the row is
// still the version this set read (and its changed columns still hold what the user started from).
class PgRowSource : public RowSource
{
public:
    PgRowSource(Database& db, const TableDef& table);
    // A read-only query: its rows come in the statement's order, with row id 0. Names in square
    // brackets are taken as the server's quoted names.
    PgRowSource(Database& db, const QString& statement);

    QList<FieldDef> columns() const override { return m_table.fields; }
    void checkColumns() override;
    void readAll(RowStore& store, const std::function<void(int slot)>& onRow) override;
    bool readNear(RowStore& store, qint64 fromId, bool forward, int limit,
                  const std::function<bool(int slot)>& keep, QVector<int>* kept) override;
    int countBefore(qint64 beforeId, RowStore& scratch, const std::function<bool(int slot)>& pass) override;
    qint64 idAt(int position) override;
    void readRows(const QVector<qint64>& ids, RowStore& store) override;
    qint64 insert(const QVector<int>& columns, const QVariantList& values) override;
    bool update(qint64 id, const QVector<int>& columns, const QVariantList& values,
                const Expected& expected) override;
    bool remove(qint64 id) override;
    quint64 changeMark() override;
    bool changedRows(quint64 from, quint64 to, QVector<qint64>* ids) override;
    void sizeHint(qint64* rows, qint64* textBytes) override;

    // The statement as the server reads it: [name] becomes "name".
    static QString serverStatement(const QString& statement);

private:
    QString selectColumns() const;
    QString table() const;
    QString rowId() const;

    Database& m_db;
    TableDef m_table;
    QString m_statement;
    QHash<qint64, qint64> m_versions; // row id -> version as last read
    // How each column of the whole table's read comes in binary (row id, version, then the table's),
    // asked once; empty when one has no binary form this reads, and the rows come as text.
    QVector<int> m_copyForms;
    bool m_probed = false;
};
