#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Sapphire II stream cipher, the one protected version-3 tables are enciphered with.
// The key stream depends on the data, so a buffer must go through one instance from its start.
class Sapphire2
{
public:
    // An empty key gives the cipher's key-less start state.
    explicit Sapphire2(const std::string& key);
    Sapphire2(const std::uint8_t* key, std::size_t length);

    std::uint8_t encipher(std::uint8_t plain);
    std::uint8_t decipher(std::uint8_t cipher);
    void encipher(std::uint8_t* data, std::size_t length);
    void decipher(std::uint8_t* data, std::size_t length);

private:
    void setUp(const std::uint8_t* key, std::size_t length);
    std::uint8_t keyByte();

    std::uint8_t m_deck[256];
    std::uint8_t m_rotor = 0;
    std::uint8_t m_ratchet = 0;
    std::uint8_t m_avalanche = 0;
    std::uint8_t m_lastPlain = 0;
    std::uint8_t m_lastCipher = 0;
};
