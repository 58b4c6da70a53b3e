#pragma once

#include "RowSource.h"
#include "TableDef.h"

#include <memory>

class Database;

// The storage of a table (or query) of whichever engine the database works on at the moment: a data
// set made before the program knew whether its cellar is a file or on a server follows the database
// when it is pointed at the other.
class RoutedRowSource : public RowSource
{
public:
    RoutedRowSource(Database& db, const TableDef& table);
    RoutedRowSource(Database& db, const QString& statement);

    QList<FieldDef> columns() const override;
    void checkColumns() override { inner().checkColumns(); }
    void readAll(RowStore& store, const std::function<void(int slot)>& onRow) override
    {
        inner().readAll(store, onRow);
    }
    bool readNear(RowStore& store, qint64 fromId, bool forward, int limit,
                  const std::function<bool(int slot)>& keep, QVector<int>* kept) override
    {
        return inner().readNear(store, fromId, forward, limit, keep, kept);
    }
    int countBefore(qint64 beforeId, RowStore& scratch, const std::function<bool(int slot)>& pass) override
    {
        return inner().countBefore(beforeId, scratch, pass);
    }
    qint64 idAt(int position) override { return inner().idAt(position); }
    void readRows(const QVector<qint64>& ids, RowStore& store) override { inner().readRows(ids, store); }
    qint64 insert(const QVector<int>& columns, const QVariantList& values) override
    {
        return inner().insert(columns, values);
    }
    bool update(qint64 id, const QVector<int>& columns, const QVariantList& values,
                const Expected& expected) override
    {
        return inner().update(id, columns, values, expected);
    }
    bool remove(qint64 id) override { return inner().remove(id); }
    quint64 changeMark() override { return inner().changeMark(); }
    bool changedRows(quint64 from, quint64 to, QVector<qint64>* ids) override
    {
        return inner().changedRows(from, to, ids);
    }
    void sizeHint(qint64* rows, qint64* textBytes) override { inner().sizeHint(rows, textBytes); }

private:
    RowSource& inner();

    Database& m_db;
    TableDef m_table;
    QString m_statement;
    std::unique_ptr<RowSource> m_inner;
    bool m_innerOnServer = false;
};
