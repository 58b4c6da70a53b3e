/*
 * Makes records from a RowStore's cells when asked for, keeps the last 64 in a ring and one aside
 * page apart, and reruns the calculated fields on every hand-out.
 */
#include "RowRecords.h"

#include "RowStore.h"

void RowRecords::recalc(Record& r) const
{
    if (m_calc && !r.isEmpty())
        m_calc(r);
}

void RowRecords::fill(Record& r, const RowStore& store, int slot) const
{
    // The record is rebuilt when it is empty or bound to another field list object (compared by
    // address).
    if (r.isEmpty() || &r.fields() != m_fields.get())
        r = Record(m_fields);
    const int stored = store.columns();
    for (int c = 0; c < stored; ++c) {
        if (store.type(slot, c) == RowStore::Null)
            r.setRaw(c, m_fields->at(c).kind == FieldKind::YesNo ? QVariant(0) : QVariant());
        else
            r.setRaw(c, store.value(slot, c));
    }
    // Fields past the stored columns, the calculated ones, start empty before recalc() fills them.
    for (int c = stored; c < m_fields->count(); ++c)
        r.setRaw(c, QVariant());
    r.setRowId(store.rowId(slot));
}

const Record& RowRecords::row(const RowStore& store, int slot) const
{
    // A kept entry counts only at the current generation, so forget() drops every entry without
    // touching them.
    for (Kept& k : m_kept)
        if (k.slot == slot && k.generation == m_generation) {
            recalc(k.record);
            return k.record;
        }
    // Oldest entry goes first: the 65th new slot overwrites the entry of the first.
    Kept& k = m_kept[size_t(m_next)];
    m_next = (m_next + 1) % int(m_kept.size());
    k.slot = slot;
    k.generation = m_generation;
    fill(k.record, store, slot);
    recalc(k.record);
    return k.record;
}

const Record& RowRecords::asideRow(const RowStore& store, const QVector<int>& rows, int start, int at) const
{
    // The page is rebuilt only when start changes; the same start reuses the rows built before.
    if (m_asideStart != start) {
        m_asideRows.clear();
        for (int slot : rows) {
            Record r;
            fill(r, store, slot);
            m_asideRows << r;
        }
        m_asideStart = start;
    }
    // Start 40 and at 43 give the fourth row of the page.
    Record& r = m_asideRows[at - start];
    recalc(r);
    return r;
}
