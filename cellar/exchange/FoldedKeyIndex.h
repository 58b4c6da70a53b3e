#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

// Cards by the hash of a folded key (see FoldedText), in one flat table: a hundred thousand cards cost
// two allocations rather than a string and a node each. A hash alone never decides: the caller says
// whether two cards, or a card and a looked-for text, really have the same key.
class FoldedKeyIndex
{
public:
    enum : int { NoCard = -1, SeveralCards = -2 };
    // Whether two cards have the same key; whether a card has the looked-for key.
    using SameCards = std::function<bool(int card, int other)>;
    using HasKey = std::function<bool(int card)>;

    void clear();
    void reserve(qsizetype cards);
    // A second card with the same key makes the key ambiguous.
    void add(quint64 hash, int card, const SameCards& same);
    // The card, NoCard, or SeveralCards.
    int find(quint64 hash, const HasKey& hasKey) const;

private:
    struct Slot
    {
        quint64 hash;
        int card;    // the first card with the key, NoCard for an empty slot
        bool several;
    };
    void grow();
    std::vector<Slot> m_slots;
    qsizetype m_used = 0;
};
