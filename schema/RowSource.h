#pragma once

#include "FieldDef.h"

#include <QList>
#include <QVariantList>
#include <QVector>
#include <functional>

class RowStore;

// What a data set asks of the storage under it, in terms of rows, row ids and column numbers (the
// columns of the set's table, in its order) and never in a storage's own language. Rows come in
// stored order: by row id, the order every sort ends on. Failures are thrown as DataSetError.
class RowSource
{
public:
    virtual ~RowSource() = default;

    // The table's columns, or for a read-only query the columns its result had at the last reading.
    virtual QList<FieldDef> columns() const = 0;

    // Fails, naming them, when the storage lacks the table or some of its columns.
    virtual void checkColumns() = 0;

    // Every row into store (reset to the columns first); onRow learns each new slot.
    virtual void readAll(RowStore& store, const std::function<void(int slot)>& onRow) = 0;

    // Rows after (forward) or before fromId, nearest first, appended to store one at a time: keep
    // decides whether a row stays (a refused one is taken off again and takes no room), and the
    // reading stops once limit rows were kept. Their slots go to kept. True when the rows ran out.
    virtual bool readNear(RowStore& store, qint64 fromId, bool forward, int limit,
                          const std::function<bool(int slot)>& keep, QVector<int>* kept) = 0;

    // Rows with an id below beforeId; with pass, only those it lets through.
    virtual int countBefore(qint64 beforeId, RowStore& scratch, const std::function<bool(int slot)>& pass) = 0;
    // Id of the row at a position in stored order; 0 when there is none.
    virtual qint64 idAt(int position) = 0;

    // The given rows as they are stored now, appended to store; a row no longer stored is missing.
    virtual void readRows(const QVector<qint64>& ids, RowStore& store) = 0;

    // Stores a new row from the given columns; its id.
    virtual qint64 insert(const QVector<int>& columns, const QVariantList& values) = 0;
    // Writes the given columns of row id, only if every column of expected still holds its value
    // there (by exact comparison, empty with empty). False when no row was written.
    struct Expected
    {
        QVector<int> columns;
        QVariantList values;
    };
    virtual bool update(qint64 id, const QVector<int>& columns, const QVariantList& values,
                        const Expected& expected) = 0;
    // False when the row was not there.
    virtual bool remove(qint64 id) = 0;

    // Changes whenever another connection or process has committed a change to the storage since
    // the last asking, and only then; a check costs next to nothing.
    virtual quint64 changeMark() = 0;
    // The rows other writers changed (stored, rewritten or deleted) between two marks of changeMark,
    // when the storage can name them; false when it cannot, and every row is to be compared.
    virtual bool changedRows(quint64 from, quint64 to, QVector<qint64>* ids)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
        Q_UNUSED(ids);
        return false;
    }

    // Room to reserve before reading every row: rows and text bytes at most.
    virtual void sizeHint(qint64* rows, qint64* textBytes) = 0;
};
