#pragma once

#include <QVector>
#include <functional>

class RowStore;

// The order of held rows by sort terms, made in memory with the engine's own rule, so that it equals
// a fresh "ORDER BY ... COLLATE NOCASE, rowid": empty first, then numbers, then texts; NOCASE texts
// fold A to Z only; equal rows by row id.
class HeldOrder
{
public:
    struct Term
    {
        int column = 0;
        bool descending = false;
        bool noCase = false;
    };

    // A leading key the caller works out from a row and what it knows beside the table (another
    // table's days, today): rows with the lower key come first, then the terms decide. It must give
    // the same key for the same row while the order stands.
    struct RankKey
    {
        double first = 0;
        double second = 0;
    };
    using Rank = std::function<RankKey(const RowStore& store, int slot)>;

    void setTerms(const QVector<Term>& terms) { m_terms = terms; }
    const QVector<Term>& terms() const { return m_terms; }
    void setRank(Rank rank) { m_rank = std::move(rank); }
    bool isRanked() const { return bool(m_rank); }
    bool isEmpty() const { return m_terms.isEmpty() && !m_rank; }

    // -1, 0 or 1 as slot a comes before, with or after slot b.
    int compare(const RowStore& store, int a, int b) const;
    bool less(const RowStore& store, int a, int b) const { return compare(store, a, b) < 0; }

    // Every slot of store, in order.
    QVector<int> sorted(const RowStore& store) const;
    // Puts slot into order (which holds slots in order, without slot) at its place.
    void insert(const RowStore& store, QVector<int>& order, int slot) const;

private:
    int compareTerms(const RowStore& store, int a, int b) const;
    QVector<int> sortedByRank(const RowStore& store) const;

    QVector<Term> m_terms;
    Rank m_rank;
};
