#pragma once

#include <QVector>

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

    void setTerms(const QVector<Term>& terms) { m_terms = terms; }
    const QVector<Term>& terms() const { return m_terms; }
    bool isEmpty() const { return m_terms.isEmpty(); }

    // -1, 0 or 1 as slot a comes before, with or after slot b.
    int compare(const RowStore& store, int a, int b) const;
    bool less(const RowStore& store, int a, int b) const { return compare(store, a, b) < 0; }

    // Every slot of store, in order.
    QVector<int> sorted(const RowStore& store) const;
    // Puts slot into order (which holds slots in order, without slot) at its place.
    void insert(const RowStore& store, QVector<int>& order, int slot) const;

private:
    QVector<Term> m_terms;
};
