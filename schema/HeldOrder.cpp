#include "HeldOrder.h"

#include "FoldCase.h"
#include "PodBuffer.h"
#include "RowStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {
// The first eight bytes of a (folded) text, big-endian: ordering these agrees with comparing the texts
// byte by byte wherever they differ, so a sort compares whole texts only on a tie.
quint64 prefixKey(const char* p, int n)
{
    quint64 key = 0;
    for (int i = 0; i < 8; ++i)
        key = (key << 8) | (i < n ? (unsigned char)p[i] : 0u);
    return key;
}

// A key that is not a number would leave the sort without a rule (and std::sort without a safe end):
// such rows go last.
HeldOrder::RankKey rankOf(const HeldOrder::Rank& rank, const RowStore& store, int slot)
{
    HeldOrder::RankKey k = rank(store, slot);
    if (std::isnan(k.first))
        k.first = std::numeric_limits<double>::infinity();
    if (std::isnan(k.second))
        k.second = std::numeric_limits<double>::infinity();
    return k;
}
} // namespace

int HeldOrder::compare(const RowStore& store, int a, int b) const
{
    if (m_rank) {
        const RankKey x = rankOf(m_rank, store, a), y = rankOf(m_rank, store, b);
        if (x.first != y.first)
            return x.first < y.first ? -1 : 1;
        if (x.second != y.second)
            return x.second < y.second ? -1 : 1;
    }
    return compareTerms(store, a, b);
}

int HeldOrder::compareTerms(const RowStore& store, int a, int b) const
{
    for (const Term& t : m_terms) {
        const int c = store.compare(a, b, t.column, t.noCase);
        if (c != 0)
            return t.descending ? -c : c;
    }
    const qint64 x = store.rowId(a), y = store.rowId(b);
    return x < y ? -1 : (y < x ? 1 : 0);
}

void HeldOrder::insert(const RowStore& store, QVector<int>& order, int slot) const
{
    const auto at = std::upper_bound(order.begin(), order.end(), slot,
                                     [&](int a, int b) { return less(store, a, b); });
    order.insert(at - order.begin(), slot);
}

QVector<int> HeldOrder::sorted(const RowStore& store) const
{
    const int n = store.size();
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    if (m_rank)
        return sortedByRank(store);
    if (m_terms.isEmpty())
        return order; // read in stored order already
    const int col = m_terms.first().column;
    bool textual = true;
    for (int i = 0; i < n && textual; ++i)
        textual = store.type(i, col) == RowStore::Text || store.type(i, col) == RowStore::Null;
    if (!textual) {
        std::sort(order.begin(), order.end(), [&](int a, int b) { return less(store, a, b); });
        return order;
    }
    // The first term's texts folded once, side by side, and each row's first eight folded bytes as one
    // number beside its slot: the sort moves these small entries and compares the numbers, and only on
    // a tie the folded texts (with memcmp), and only for equal texts the full rule.
    struct Entry
    {
        quint64 key;
        qsizetype at;
        int len;
        int slot;
    };
    std::vector<Entry> entries(static_cast<size_t>(n));
    qsizetype total = 0;
    for (int i = 0; i < n; ++i)
        if (store.type(i, col) == RowStore::Text) {
            int len = 0;
            store.text(i, col, &len);
            total += len;
        }
    PodBuffer<char> folded;
    folded.reserve(total + 1);
    const bool noCase = m_terms.first().noCase;
    for (int i = 0; i < n; ++i) {
        Entry& e = entries[size_t(i)];
        e.slot = i;
        e.at = folded.size();
        e.len = 0;
        e.key = 0;
        if (store.type(i, col) != RowStore::Text)
            continue;
        int len = 0;
        const char* p = store.text(i, col, &len);
        char* out = folded.grow(len);
        if (noCase)
            foldCopy(out, p, len, 'A');
        else
            memcpy(out, p, size_t(len));
        e.len = len;
        e.key = prefixKey(out, len);
    }
    const bool desc = m_terms.first().descending;
    const char* base = folded.data();
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return desc ? a.key > b.key : a.key < b.key;
        const int m = std::min(a.len, b.len);
        int c = m > 0 ? memcmp(base + a.at, base + b.at, size_t(m)) : 0;
        if (c == 0 && a.len != b.len)
            c = a.len < b.len ? -1 : 1;
        if (c != 0)
            return desc ? c > 0 : c < 0;
        return less(store, a.slot, b.slot); // equal texts, or empty against empty: the full rule decides
    });
    for (int i = 0; i < n; ++i)
        order[i] = entries[size_t(i)].slot;
    return order;
}

QVector<int> HeldOrder::sortedByRank(const RowStore& store) const
{
    // Each row's key worked out once: the caller's rule may look things up for every row.
    struct Entry
    {
        RankKey key;
        int slot;
    };
    const int n = store.size();
    std::vector<Entry> entries(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        entries[size_t(i)] = {rankOf(m_rank, store, i), i};
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.key.first != b.key.first)
            return a.key.first < b.key.first;
        if (a.key.second != b.key.second)
            return a.key.second < b.key.second;
        return compareTerms(store, a.slot, b.slot) < 0;
    });
    QVector<int> order(n);
    for (int i = 0; i < n; ++i)
        order[i] = entries[size_t(i)].slot;
    return order;
}
