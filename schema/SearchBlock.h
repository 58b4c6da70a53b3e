#pragma once

#include "PodBuffer.h"

#include <QByteArray>
#include <QVector>

class RowStore;

// The texts a search looks at, for every held row: the chosen text columns of the row joined,
// upper-cased from a to z only, and ended by a 0 byte that no search text holds, one slice after the
// other in one block. A search is then one pass over the block at close to memory speed.
class SearchBlock
{
public:
    // Store columns joined into each slice; none makes an empty block that every search passes.
    void setColumns(const QVector<int>& columns) { m_columns = columns; }
    const QVector<int>& columns() const { return m_columns; }
    bool isEmpty() const { return m_columns.isEmpty(); }

    void clear();
    void reserve(int rows, qsizetype bytes);
    void squeeze();

    // The slot's slice, made anew; a slice the slot had before is no longer found.
    void add(const RowStore& store, int slot);
    // The slot is found no longer (its row was deleted).
    void drop(int slot);

    // hits gets one flag per held row (rows of them): set where the row's slice holds needle
    // (upper-cased already). With onlyMarked, only the rows already marked are looked at again.
    void search(const QByteArray& needle, QVector<char>& hits, int rows, bool onlyMarked) const;

    const char* data() const { return m_block.data(); }
    qsizetype size() const { return m_block.size(); }
    qint64 heapBytes() const;

    // From this size on a search runs on two cores.
    static constexpr qsizetype kSplitBytes = 1 << 20;

    // The first occurrence of needle in [from, end), or null.
    static const char* find(const char* from, const char* end, const char* needle, size_t n);

private:
    qsizetype sliceEnd(int slice) const
    {
        return slice + 1 < m_sliceStart.size() ? m_sliceStart[slice + 1] : m_block.size();
    }

    QVector<int> m_columns;
    PodBuffer<char> m_block;      // per row its folded text and a 0 byte; a stored row adds a new slice
    QVector<qint64> m_sliceStart; // start of each slice, ascending
    QVector<int> m_sliceSlot;     // slot of each slice; -1 once a row was stored again or deleted
    QVector<int> m_slotSlice;     // per slot: its current slice
};
