#pragma once

#include "PodBuffer.h"

#include <QVariant>

// Rows held compactly: one 8-byte cell per column (an integer, a double, or where a text lies in the
// arena), one type byte per cell, the row id, and every text in one UTF-8 arena. A value is made for a
// caller only when asked for; a held card costs a few hundred bytes and no allocation of its own.
class RowStore
{
public:
    // The engine's storage classes, in the order it sorts them.
    enum Type : quint8 { Null = 0, Integer = 1, Real = 2, Text = 3 };

    void reset(int columns);
    int columns() const { return m_columns; }
    int size() const { return int(m_rowIds.size()); }
    // Room for rows and texts; untouched room costs address space only, and squeeze() gives it back.
    void reserve(int rows, qsizetype arenaBytes = 0);
    int addRow(qint64 rowId);
    // Drops the rows from slot on, and the texts added after the arena held arenaBytes.
    void truncate(int rows, qsizetype arenaBytes);
    qsizetype arenaBytes() const { return m_arena.size(); }
    qint64 rowId(int slot) const { return m_rowIds[slot]; }

    void setNull(int slot, int col) { setCell(slot, col, Null, 0); }
    void setInteger(int slot, int col, qint64 v) { setCell(slot, col, Integer, quint64(v)); }
    void setReal(int slot, int col, double v);
    void setText(int slot, int col, const char* utf8, qsizetype bytes);
    // Stores a value as a record holds it (text, number, or empty).
    void setValue(int slot, int col, const QVariant& v);

    Type type(int slot, int col) const { return Type(m_types[at(slot, col)]); }
    qint64 integer(int slot, int col) const { return qint64(m_cells[at(slot, col)]); }
    double real(int slot, int col) const;
    const char* text(int slot, int col, int* bytes) const
    {
        const quint64 c = m_cells[at(slot, col)];
        *bytes = int(c & 0xffffffffu);
        return m_arena.data() + (c >> 32);
    }
    QVariant value(int slot, int col) const;

    // Whether slot holds what otherSlot of other holds, cell by cell (same storage class, same bytes).
    bool sameRow(int slot, const RowStore& other, int otherSlot) const;
    // Slot takes the values of fromSlot of another store with the same columns.
    void copyRow(int slot, const RowStore& from, int fromSlot);

    // -1, 0 or 1 as the engine orders two cells of one column: empty first (a missing value and an empty
    // text alike), then numbers, then texts (NOCASE folds A to Z only, everything else compares by its
    // UTF-8 bytes).
    int compare(int a, int b, int col, bool noCase) const;

    // Gives back what growing left over; the arena keeps texts that a stored row replaced until then.
    void squeeze();
    qint64 heapBytes() const;

private:
    qsizetype at(int slot, int col) const { return qsizetype(slot) * m_columns + col; }
    void setCell(int slot, int col, Type t, quint64 bits)
    {
        m_cells[at(slot, col)] = bits;
        m_types[at(slot, col)] = t;
    }

    int m_columns = 0;
    PodBuffer<quint64> m_cells;
    PodBuffer<quint8> m_types;
    PodBuffer<qint64> m_rowIds;
    PodBuffer<char> m_arena;
};
