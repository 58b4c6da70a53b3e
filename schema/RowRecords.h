#pragma once

#include "FieldList.h"
#include "Record.h"

#include <QVector>
#include <array>
#include <functional>
#include <memory>

class RowStore;

// The records a set hands out, made from held cells when a caller asks for a row: the stored values
// (an empty yes/no reads as no) and the calculated fields, computed at each asking so that a value
// depending on the clock is right whenever it is read. The last rows asked for are kept, and so are
// the rows of one page read beside a paged set's window.
class RowRecords
{
public:
    // Both are the set's own and followed as they change.
    RowRecords(const std::shared_ptr<FieldList>& fields, const std::function<void(Record&)>& calc)
        : m_fields(fields), m_calc(calc)
    {
    }

    void recalc(Record& r) const;
    void fill(Record& r, const RowStore& store, int slot) const;

    // The record of a slot; the reference stays good until forget() or many other rows were asked for.
    const Record& row(const RowStore& store, int slot) const;
    // Kept rows no longer hold (the held cells changed).
    void forget() { ++m_generation; }

    // Row at of a page whose rows (slots of store, in order) start at position start of the set.
    const Record& asideRow(const RowStore& store, const QVector<int>& rows, int start, int at) const;
    void forgetAside() const { m_asideStart = -1; }

private:
    const std::shared_ptr<FieldList>& m_fields;
    const std::function<void(Record&)>& m_calc;

    struct Kept
    {
        int slot = -1;
        quint64 generation = 0;
        Record record;
    };
    mutable std::array<Kept, 64> m_kept;
    mutable int m_next = 0;
    quint64 m_generation = 1;

    mutable int m_asideStart = -1;
    mutable QVector<Record> m_asideRows;
};
