#include "HeldRows.h"

#include "Record.h"
#include "RowSource.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

void HeldRows::clear()
{
    m_store.reset(0);
    m_order.clear();
    m_pass.clear();
    m_visible.clear();
    m_search.clear();
}

void HeldRows::setTerms(const QList<SortTerm>& terms, const TableDef& table)
{
    QVector<HeldOrder::Term> order;
    for (const SortTerm& t : terms) {
        HeldOrder::Term term;
        term.column = table.indexOf(t.field);
        term.descending = t.descending;
        term.noCase = table.fields[term.column].kind == FieldKind::Text;
        order << term;
    }
    m_sortOrder.setTerms(order);
}

void HeldRows::read(RowSource& source, int columns)
{
    RowStore store;
    SearchBlock search;
    search.setColumns(m_search.columns());
    if (columns == 0) {
        source.readAll(store, {});
    } else {
        store.reset(columns);
        // What is not used is given back once the rows are read.
        qint64 rowsAtMost = 0, textAtMost = 0;
        source.sizeHint(&rowsAtMost, &textAtMost);
        const int rowRoom = int(std::min<qint64>(rowsAtMost + 16, 20000000 / std::max(1, store.columns())));
        const qsizetype textRoom = qsizetype(std::min<qint64>(textAtMost, 0x7fffffff));
        store.reserve(rowRoom, textRoom);
        search.reserve(rowRoom, textRoom);
        if (search.isEmpty())
            source.readAll(store, {});
        else
            source.readAll(store, [&](int slot) { search.add(store, slot); });
    }
    store.squeeze();
    search.squeeze();
    m_store = std::move(store);
    m_search = std::move(search);
    m_pass.fill(1, m_store.size());
    m_order = m_sortOrder.sorted(m_store);
}

void HeldRows::sort()
{
    // Slots of deleted rows are in no order and stay out of it.
    QVector<char> held(m_store.size(), 0);
    for (int slot : std::as_const(m_order))
        held[slot] = 1;
    QVector<int> order = m_sortOrder.sorted(m_store);
    if (int(m_order.size()) != m_store.size())
        order.removeIf([&](int slot) { return !held[slot]; });
    m_order = std::move(order);
}

void HeldRows::rebuildVisible()
{
    // A keystroke's search builds this list anew: sized once, written through a plain pointer, and
    // without a branch on the flag, which a search leaves in no order a processor could foresee.
    m_visible.resize(m_order.size());
    int* out = m_visible.data();
    const char* pass = m_pass.constData();
    for (int slot : std::as_const(m_order)) {
        *out = slot;
        out += pass[slot] ? 1 : 0;
    }
    m_visible.resize(out - m_visible.data());
}

int HeldRows::slotOf(qint64 id) const
{
    for (int s = m_store.size() - 1; s >= 0; --s)
        if (m_store.rowId(s) == id && m_order.contains(s))
            return s;
    return -1;
}

void HeldRows::place(int slot)
{
    if (slot >= m_pass.size())
        m_pass.resize(m_store.size(), 1);
    m_pass[slot] = 1;
    m_search.add(m_store, slot);
    m_sortOrder.insert(m_store, m_order, slot);
    rebuildVisible();
}

int HeldRows::put(int slot, const RowStore& from, int fromSlot)
{
    if (slot < 0)
        slot = m_store.addRow(from.rowId(fromSlot));
    else
        m_order.removeOne(slot);
    m_store.copyRow(slot, from, fromSlot);
    place(slot);
    return slot;
}

int HeldRows::put(int slot, qint64 id, const Record& r)
{
    if (slot < 0)
        slot = m_store.addRow(id);
    else
        m_order.removeOne(slot);
    for (int c = 0; c < m_store.columns(); ++c)
        m_store.setValue(slot, c, r.value(c));
    place(slot);
    return slot;
}

void HeldRows::drop(int slot)
{
    m_order.removeOne(slot);
    m_search.drop(slot);
    rebuildVisible();
}

bool HeldRows::takeChanges(RowSource& source, QVector<int>* changed)
{
    // The held rows by row id, as the storage gives its rows: slots were read in that order, and rows
    // stored since come last, mostly in order too.
    const int n = m_store.size();
    QVector<char> held(n, 0);
    for (int slot : std::as_const(m_order))
        held[slot] = 1;
    std::vector<std::pair<qint64, int>> byId;
    byId.reserve(size_t(m_order.size()));
    for (int s = 0; s < n; ++s)
        if (held[s])
            byId.emplace_back(m_store.rowId(s), s);
    if (!std::is_sorted(byId.begin(), byId.end()))
        std::sort(byId.begin(), byId.end());

    // Walking both in row id order, a stored row equal to its held one takes no room in fresh.
    RowStore fresh;
    fresh.reset(m_store.columns());
    QVector<int> freshSlots, heldSlots, gone;
    size_t at = 0;
    auto differs = [&](int slot) {
        const qint64 id = fresh.rowId(slot);
        while (at < byId.size() && byId[at].first < id)
            gone << byId[at++].second;
        int heldSlot = -1;
        if (at < byId.size() && byId[at].first == id) {
            heldSlot = byId[at++].second;
            if (m_store.sameRow(heldSlot, fresh, slot))
                return false;
        }
        heldSlots << heldSlot;
        return true;
    };
    source.readNear(fresh, std::numeric_limits<qint64>::min(), true, std::numeric_limits<int>::max(), differs,
                    &freshSlots);
    while (at < byId.size())
        gone << byId[at++].second;
    return takeIn(fresh, freshSlots, heldSlots, gone, changed);
}

bool HeldRows::takeNamed(RowSource& source, const QVector<qint64>& ids, QVector<int>* changed)
{
    if (ids.isEmpty())
        return false;
    // The held slots of the named rows, found in one pass over the order.
    QHash<qint64, int> heldOf;
    heldOf.reserve(ids.size());
    for (qint64 id : ids)
        heldOf.insert(id, -1);
    for (int slot : std::as_const(m_order)) {
        const auto it = heldOf.find(m_store.rowId(slot));
        if (it != heldOf.end())
            it.value() = slot;
    }
    RowStore fresh;
    fresh.reset(m_store.columns());
    source.readRows(ids, fresh);
    QVector<int> freshSlots, heldSlots, gone;
    for (int slot = 0; slot < fresh.size(); ++slot) {
        const auto it = heldOf.find(fresh.rowId(slot));
        if (it == heldOf.end())
            continue;
        const int heldSlot = it.value();
        heldOf.erase(it); // still stored: what is left at the end was deleted
        if (heldSlot >= 0 && m_store.sameRow(heldSlot, fresh, slot))
            continue;
        freshSlots << slot;
        heldSlots << heldSlot;
    }
    for (auto it = heldOf.cbegin(); it != heldOf.cend(); ++it)
        if (it.value() >= 0)
            gone << it.value();
    return takeIn(fresh, freshSlots, heldSlots, gone, changed);
}

// Rows read from the storage taken in: the slots leaving the order (deleted, or replaced), then the
// rows as stored now, into their held slot (heldSlots, -1 for a new row).
bool HeldRows::takeIn(const RowStore& fresh, const QVector<int>& freshSlots, const QVector<int>& heldSlots,
                      const QVector<int>& gone, QVector<int>* changed)
{
    if (freshSlots.isEmpty() && gone.isEmpty())
        return false;
    const int n = m_store.size();
    QVector<char> leaving(n, 0);
    for (int slot : std::as_const(gone)) {
        leaving[slot] = 1;
        m_search.drop(slot);
    }
    QVector<int> placed;
    placed.reserve(freshSlots.size());
    for (int i = 0; i < freshSlots.size(); ++i) {
        int slot = heldSlots[i];
        if (slot >= 0)
            leaving[slot] = 1;
        else
            slot = m_store.addRow(fresh.rowId(freshSlots[i]));
        m_store.copyRow(slot, fresh, freshSlots[i]);
        m_search.add(m_store, slot);
        placed << slot;
    }
    // The rows that stay keep their order; the rows taken in are ordered among themselves and merged in.
    QVector<int> staying;
    staying.reserve(m_order.size());
    for (int slot : std::as_const(m_order))
        if (!leaving[slot])
            staying << slot;
    auto less = [this](int a, int b) { return m_sortOrder.less(m_store, a, b); };
    QVector<int> incoming = placed;
    std::sort(incoming.begin(), incoming.end(), less);
    m_order.resize(staying.size() + incoming.size());
    std::merge(staying.begin(), staying.end(), incoming.begin(), incoming.end(), m_order.begin(), less);
    m_pass.resize(m_store.size(), 1);
    for (int slot : std::as_const(placed))
        m_pass[slot] = 1;
    if (changed)
        *changed = placed;
    return true;
}

qint64 HeldRows::heapBytes() const
{
    return m_store.heapBytes() + m_search.heapBytes() +
           (m_order.capacity() + m_visible.capacity()) * qint64(sizeof(int)) + m_pass.capacity();
}
