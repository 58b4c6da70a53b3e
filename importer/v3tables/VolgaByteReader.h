#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Bounded little-endian reads over a loaded table image. Every read checks what remains first and
// throws VolgaError with the caller's text, so no read ever leaves the buffer.
class VolgaByteReader
{
public:
    VolgaByteReader(const std::uint8_t* data, std::size_t size, std::size_t pos = 0)
        : m_data(data), m_size(size), m_pos(pos)
    {
    }

    std::size_t pos() const { return m_pos; }
    std::size_t remaining() const { return m_size - m_pos; }
    void seek(std::size_t pos) { m_pos = pos; }

    // Returns the start of the next count bytes and moves past them.
    const std::uint8_t* take(std::size_t count, const char* failure);
    std::uint8_t readByte(const char* failure);
    std::int16_t readInt16(const char* failure);
    std::int32_t readInt32(const char* failure);

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos;
};
