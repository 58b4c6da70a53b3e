#pragma once

#include "HeldOrder.h"
#include "RowStore.h"
#include "SearchBlock.h"
#include "SortTerms.h"

#include <QVector>

class Record;
class RowSource;

// The rows of a set held whole in memory and what a cursor needs of them: the rows as read, each in
// a slot; the slots in the set's order; the filter's last decision per slot; the slots that passed,
// in order (the rows the cursor runs over); and the search block. Every change of the rows (read
// anew, one stored or deleted, other writers' changes taken in) keeps these in step.
class HeldRows
{
public:
    const RowStore& store() const { return m_store; }
    const QVector<int>& order() const { return m_order; }
    const QVector<int>& visible() const { return m_visible; }
    // One flag per slot; the filter writes its decisions here, rebuildVisible() reads them.
    QVector<char>& pass() { return m_pass; }
    const SearchBlock& search() const { return m_search; }

    void setSearchColumns(const QVector<int>& columns) { m_search.setColumns(columns); }
    // The set's sort terms, on columns of table.
    void setTerms(const QList<SortTerm>& terms, const TableDef& table);
    // A leading key before the terms (see HeldOrder::Rank); an empty one leaves the terms alone.
    void setRank(HeldOrder::Rank rank) { m_sortOrder.setRank(std::move(rank)); }
    bool isRanked() const { return m_sortOrder.isRanked(); }

    void clear();
    // Every row of source, read beside the held ones, which it replaces only once read whole (a
    // reading that fails leaves them as they were). columns: the table's; 0 for a query, whose rows
    // bring their own. Afterwards every row passes and the order is made anew.
    void read(RowSource& source, int columns);
    // The order made anew by the sort terms (the rows that passed keep their flags).
    void sort();
    // The rows the cursor runs over, from the order and the flags.
    void rebuildVisible();

    // The slot holding row id, -1 when it is not held.
    int slotOf(qint64 id) const;
    // Row fromSlot of from (a row as stored now) written into slot, or into a new slot for its id when
    // slot is -1; it passes and takes its place in the order. Its slot.
    int put(int slot, const RowStore& from, int fromSlot);
    // As put, from a record: a row this program stored.
    int put(int slot, qint64 id, const Record& r);
    // The row is no longer stored.
    void drop(int slot);

    // Other writers' changes: every row of source is compared with the held one, and only the rows
    // that differ are taken in (new ones, changed ones, and deleted ones left out), keeping each
    // other slot, its place and its flag. The slots taken in pass for now (their flags remain to be
    // decided by the filter) and go to changed. Returns false when nothing differed. Slots deleted
    // meanwhile stay unused until the rows are read anew.
    bool takeChanges(RowSource& source, QVector<int>* changed);
    // As takeChanges, for the rows source named as changed (ids): only they are read and compared.
    bool takeNamed(RowSource& source, const QVector<qint64>& ids, QVector<int>* changed);

    qint64 heapBytes() const;

private:
    void place(int slot);
    bool takeIn(const RowStore& fresh, const QVector<int>& freshSlots, const QVector<int>& heldSlots,
                const QVector<int>& gone, QVector<int>* changed);

    RowStore m_store;
    QVector<int> m_order;   // slots in the set's order
    QVector<char> m_pass;   // per slot: passed the filter
    QVector<int> m_visible; // slots that passed, in order
    HeldOrder m_sortOrder;
    SearchBlock m_search;
};
