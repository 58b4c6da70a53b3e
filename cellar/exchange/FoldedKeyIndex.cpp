/*
 * Holds an open-addressing hash table with linear probing over a power-of-two vector of slots that
 * is kept at most half full, so every probe reaches an empty slot. A slot holds a key's hash, the
 * first card added with that key, and whether a later card shared it. The caller's callbacks
 * decide whether keys are equal, so keys whose hashes collide stay in separate slots.
 */
#include "FoldedKeyIndex.h"

namespace {
// The low bits of a multiplicative hash of the text's hash: FNV's low bits alone spread poorly.
quint64 spread(quint64 hash)
{
    return (hash ^ (hash >> 29)) * 0xbf58476d1ce4e5b9ull;
}
} // namespace

void FoldedKeyIndex::clear()
{
    m_slots.clear();
    m_used = 0;
}

void FoldedKeyIndex::reserve(qsizetype cards)
{
    qsizetype size = 16;
    // Twice the cards, rounded up to a power of two and at least 16, so the mask can stand in for
    // a modulo: 100 cards give 256 slots.
    while (size < cards * 2)
        size *= 2;
    if (qsizetype(m_slots.size()) >= size)
        return;
    std::vector<Slot> old;
    old.swap(m_slots);
    m_slots.assign(size_t(size), Slot{0, NoCard, false});
    const size_t mask = m_slots.size() - 1;
    for (const Slot& s : old) {
        if (s.card == NoCard)
            continue;
        size_t i = spread(s.hash) & mask;
        while (m_slots[i].card != NoCard)
            i = (i + 1) & mask;
        m_slots[i] = s;
    }
}

void FoldedKeyIndex::grow()
{
    reserve(qsizetype(m_slots.size()));
}

void FoldedKeyIndex::add(quint64 hash, int card, const SameCards& same)
{
    // Doubles the table when one more key would fill more than half of it. An empty table first
    // gets 16 slots, because reserve(0) still rounds up to 16.
    if ((m_used + 1) * 2 > qsizetype(m_slots.size()))
        grow();
    const size_t mask = m_slots.size() - 1;
    size_t i = spread(hash) & mask;
    for (; m_slots[i].card != NoCard; i = (i + 1) & mask) {
        Slot& s = m_slots[i];
        if (s.hash == hash && same(s.card, card)) {
            s.several = true;
            return;
        }
    }
    m_slots[i] = Slot{hash, card, false};
    ++m_used;
}

int FoldedKeyIndex::find(quint64 hash, const HasKey& hasKey) const
{
    if (m_slots.empty())
        return NoCard;
    const size_t mask = m_slots.size() - 1;
    for (size_t i = spread(hash) & mask; m_slots[i].card != NoCard; i = (i + 1) & mask) {
        const Slot& s = m_slots[i];
        if (s.hash == hash && hasKey(s.card))
            return s.several ? SeveralCards : s.card;
    }
    return NoCard;
}
