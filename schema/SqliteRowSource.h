#pragma once

#include "RowSource.h"
#include "TableDef.h"

class Database;

// Rows of one table (or of one read-only statement) of a SQLite cellar, read straight through the
// engine: Qt's driver costs more than the reading when many thousand cards are loaded.
class SqliteRowSource : public RowSource
{
public:
    SqliteRowSource(Database& db, const TableDef& table);
    // A read-only query: its rows come in the statement's order, with row id 0.
    SqliteRowSource(Database& db, const QString& statement);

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
    void sizeHint(qint64* rows, qint64* textBytes) override;

private:
    QString selectColumns() const;
    void readQuery(RowStore& store);

    Database& m_db;
    TableDef m_table;
    QString m_statement;
};
