/*
 * Holds rows in flat buffers indexed by slot * columns + col, with every text appended to one
 * arena and its cell packing the arena offset in the high 32 bits and the byte length in the low
 * 32. A row is added empty and then filled by the setters. Reading, comparing and copying look at
 * the cell's type byte first to know how to read its bits.
 */
#include "RowStore.h"

#include "DataSetError.h"

#include <algorithm>
#include <cstring>

void RowStore::reset(int columns)
{
    m_columns = columns;
    m_cells.clear();
    m_types.clear();
    m_rowIds.clear();
    m_arena.clear();
}

void RowStore::reserve(int rows, qsizetype arenaBytes)
{
    if (arenaBytes > 0)
        m_arena.reserve(arenaBytes);
    // Computed in qsizetype so that rows times columns does not overflow an int.
    m_cells.reserve(qsizetype(rows) * m_columns);
    m_types.reserve(qsizetype(rows) * m_columns);
    m_rowIds.reserve(rows);
}

int RowStore::addRow(qint64 rowId)
{
    *m_rowIds.grow(1) = rowId;
    // Every cell of a new row is empty until set.
    std::memset(m_cells.grow(m_columns), 0, size_t(m_columns) * sizeof(quint64));
    // Null is 0, so every type byte of the new row starts empty.
    std::memset(m_types.grow(m_columns), Null, size_t(m_columns));
    return int(m_rowIds.size()) - 1;
}

// Meant to be given a size read from arenaBytes() before the dropped rows were added, so that only
// their texts go.
void RowStore::truncate(int rows, qsizetype arenaBytes)
{
    m_rowIds.truncate(rows);
    m_cells.truncate(qsizetype(rows) * m_columns);
    m_types.truncate(qsizetype(rows) * m_columns);
    m_arena.truncate(arenaBytes);
}

void RowStore::setReal(int slot, int col, double v)
{
    quint64 bits;
    // Copying the bits keeps the double exact in the integer cell.
    memcpy(&bits, &v, sizeof bits);
    setCell(slot, col, Real, bits);
}

double RowStore::real(int slot, int col) const
{
    switch (type(slot, col)) {
    case Integer:
        // Integers widen to double; an empty or text cell reads as 0.
        return double(integer(slot, col));
    case Real: {
        double v;
        const quint64 bits = m_cells[at(slot, col)];
        memcpy(&v, &bits, sizeof v);
        return v;
    }
    default:
        return 0;
    }
}

void RowStore::setText(int slot, int col, const char* utf8, qsizetype bytes)
{
    const qsizetype offset = m_arena.size();
    // Offset and length must each fit in 32 bits: an arena 10 bytes short of 4 GiB cannot take a
    // 20-byte text.
    if (offset + bytes > qsizetype(0xffffffffu) || bytes > qsizetype(0xffffffffu))
        throw DataSetError(QStringLiteral("The table holds more text than one data set can keep"));
    m_arena.append(utf8, bytes);
    // Offset 100 and 5 bytes give the cell (100 << 32) | 5.
    setCell(slot, col, Text, (quint64(offset) << 32) | quint64(bytes));
}

void RowStore::setValue(int slot, int col, const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        setNull(slot, col);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        setReal(slot, col, v.toDouble());
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    // Bool is stored as the integer 0 or 1.
    case QMetaType::Bool:
        setInteger(slot, col, v.toLongLong());
        return;
    default: {
        // Any other type, such as a date, is stored as its string form in UTF-8.
        const QByteArray utf8 = v.toString().toUtf8();
        setText(slot, col, utf8.constData(), utf8.size());
    }
    }
}

QVariant RowStore::value(int slot, int col) const
{
    switch (type(slot, col)) {
    case Null:
        return {};
    case Integer:
        return qlonglong(integer(slot, col));
    case Real:
        return real(slot, col);
    case Text: {
        int n = 0;
        const char* p = text(slot, col, &n);
        return QString::fromUtf8(p, n);
    }
    }
    return {};
}

bool RowStore::sameRow(int slot, const RowStore& other, int otherSlot) const
{
    for (int c = 0; c < m_columns; ++c) {
        const Type t = type(slot, c);
        if (t != other.type(otherSlot, c))
            return false;
        // Texts compare by their bytes, not their cells, since equal texts lie at different arena
        // offsets.
        if (t == Text) {
            int n = 0, m = 0;
            const char* x = text(slot, c, &n);
            const char* y = other.text(otherSlot, c, &m);
            if (n != m || (n > 0 && memcmp(x, y, size_t(n)) != 0))
                return false;
        } else if (t != Null && m_cells[at(slot, c)] != other.m_cells[other.at(otherSlot, c)]) {
            return false;
        }
    }
    return true;
}

void RowStore::copyRow(int slot, const RowStore& from, int fromSlot)
{
    for (int c = 0; c < m_columns; ++c) {
        const Type t = from.type(fromSlot, c);
        if (t == Text) {
            int n = 0;
            const char* p = from.text(fromSlot, c, &n);
            // A text is appended to this store's arena, because the other store's offsets mean
            // nothing here.
            setText(slot, c, p, n);
        } else {
            setCell(slot, c, t, from.m_cells[from.at(fromSlot, c)]);
        }
    }
}

namespace {
inline unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}
} // namespace

int RowStore::compare(int a, int b, int col, bool noCase) const
{
    const Type ta = type(a, col), tb = type(b, col);
    int na = 0, nb = 0;
    const auto* x = ta == Text ? reinterpret_cast<const unsigned char*>(text(a, col, &na)) : nullptr;
    const auto* y = tb == Text ? reinterpret_cast<const unsigned char*>(text(b, col, &nb)) : nullptr;
    // Older files hold empty texts beside missing ones; both are the same empty value.
    const int ca = ta == Null || (ta == Text && na == 0) ? 0 : ta == Text ? 2 : 1;
    const int cb = tb == Null || (tb == Text && nb == 0) ? 0 : tb == Text ? 2 : 1;
    if (ca != cb)
        return ca < cb ? -1 : 1;
    if (ca == 0)
        return 0;
    if (ca == 1) {
        // Two integers compare exactly; a mixed pair goes through double.
        if (ta == Integer && tb == Integer) {
            const qint64 x = integer(a, col), y = integer(b, col);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        const double x = real(a, col), y = real(b, col);
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Only the common prefix is compared byte by byte; on a tie the shorter text comes first, so
    // "ab" orders before "abc".
    const int n = std::min(na, nb);
    if (noCase) {
        for (int i = 0; i < n; ++i) {
            const unsigned char c = lowerAscii(x[i]), d = lowerAscii(y[i]);
            if (c != d)
                return c < d ? -1 : 1;
        }
    } else if (n > 0) {
        // memcmp compares unsigned bytes, so UTF-8 bytes of 0x80 and above sort after ASCII.
        const int c = memcmp(x, y, size_t(n));
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    return na == nb ? 0 : (na < nb ? -1 : 1);
}

void RowStore::squeeze()
{
    m_cells.squeeze();
    m_types.squeeze();
    m_rowIds.squeeze();
    m_arena.squeeze();
}

qint64 RowStore::heapBytes() const
{
    // Capacities, not sizes, so reserved but unused room is counted too.
    return m_cells.capacity() * qint64(sizeof(quint64)) + m_types.capacity() +
           m_rowIds.capacity() * qint64(sizeof(qint64)) + m_arena.capacity();
}
