/*
 * Key setup shuffles a 256-entry deck and seeds five indices from it; each data byte is then XORed
 * with a key byte whose generation permutes the deck further. Both directions record the last
 * plain and cipher byte after each step, so the key stream depends on the data, and encipher and
 * decipher stay in step only when they see the same bytes in the same order.
 */
#include "Sapphire2.h"

#include <utility>

Sapphire2::Sapphire2(const std::string& key)
    : Sapphire2(reinterpret_cast<const std::uint8_t*>(key.data()), key.size())
{
}

Sapphire2::Sapphire2(const std::uint8_t* key, std::size_t length)
{
    setUp(key, length);
}

void Sapphire2::setUp(const std::uint8_t* key, std::size_t length)
{
    // With no key, the deck is set in reverse order and the indices to fixed values, with no
    // shuffle.
    if (length == 0) {
        for (int i = 0; i < 256; ++i)
            m_deck[i] = static_cast<std::uint8_t>(255 - i);
        m_rotor = 1;
        m_ratchet = 3;
        m_avalanche = 5;
        m_lastPlain = 7;
        m_lastCipher = 11;
        return;
    }
    for (int i = 0; i < 256; ++i)
        m_deck[i] = static_cast<std::uint8_t>(i);

    // The accumulator and the key position run on across every pick of the shuffle.
    std::uint8_t acc = 0;
    std::size_t pos = 0;
    // Returns a value from 0 to bound. mask is the smallest all-ones value at or above bound
    // (bound 200 gives 255), and draws repeat while the result exceeds bound; after 11 tries the
    // value is reduced modulo bound, which ends the loop. Each wrap of the key adds the key length
    // to the accumulator.
    auto pick = [&](unsigned bound) -> unsigned {
        if (bound == 0)
            return 0;
        unsigned mask = 1;
        while (mask < bound)
            mask = (mask << 1) | 1;
        unsigned tries = 0;
        unsigned v;
        do {
            acc = static_cast<std::uint8_t>(m_deck[acc] + key[pos]);
            if (++pos == length) {
                pos = 0;
                acc = static_cast<std::uint8_t>(acc + length);
            }
            v = acc & mask;
            if (++tries > 11)
                v %= bound;
        } while (v > bound);
        return v;
    };
    // Swaps each entry from the top down to index 1 with one picked from 0 up to its own index.
    for (unsigned i = 255; i >= 1; --i)
        std::swap(m_deck[i], m_deck[pick(i)]);

    m_rotor = m_deck[1];
    m_ratchet = m_deck[3];
    m_avalanche = m_deck[5];
    m_lastPlain = m_deck[7];
    // The last seed uses the accumulator left over from the shuffle.
    m_lastCipher = m_deck[acc];
}

std::uint8_t Sapphire2::keyByte()
{
    std::uint8_t* p = m_deck;
    m_ratchet = static_cast<std::uint8_t>(m_ratchet + p[m_rotor]);
    ++m_rotor;
    // Indices may coincide: the four moves must run in exactly this order.
    const std::uint8_t t = p[m_lastCipher];
    p[m_lastCipher] = p[m_ratchet];
    p[m_ratchet] = p[m_lastPlain];
    p[m_lastPlain] = p[m_rotor];
    p[m_rotor] = t;
    m_avalanche = static_cast<std::uint8_t>(m_avalanche + p[t]);
    const std::uint8_t a = p[static_cast<std::uint8_t>(p[m_ratchet] + p[m_rotor])];
    const std::uint8_t b = p[p[static_cast<std::uint8_t>(p[m_lastPlain] + p[m_lastCipher] + p[m_avalanche])]];
    return static_cast<std::uint8_t>(a ^ b);
}

std::uint8_t Sapphire2::encipher(std::uint8_t plain)
{
    // Recording both bytes after the key byte makes the next key byte depend on this one.
    const std::uint8_t c = static_cast<std::uint8_t>(plain ^ keyByte());
    m_lastCipher = c;
    m_lastPlain = plain;
    return c;
}

std::uint8_t Sapphire2::decipher(std::uint8_t cipher)
{
    const std::uint8_t p = static_cast<std::uint8_t>(cipher ^ keyByte());
    m_lastPlain = p;
    m_lastCipher = cipher;
    return p;
}

void Sapphire2::encipher(std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        data[i] = encipher(data[i]);
}

void Sapphire2::decipher(std::uint8_t* data, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        data[i] = decipher(data[i]);
}
