/*
 * Bounds-checked little-endian reads. take() is the only place that checks and advances the
 * position, and the typed reads build their values on top of it.
 */
#include "VolgaByteReader.h"

#include "VolgaError.h"

const std::uint8_t* VolgaByteReader::take(std::size_t count, const char* failure)
{
    // Comparing with remaining() avoids the overflow that pos + count could cause.
    if (count > remaining())
        throw VolgaError(failure);
    const std::uint8_t* p = m_data + m_pos;
    m_pos += count;
    return p;
}

std::uint8_t VolgaByteReader::readByte(const char* failure)
{
    return *take(1, failure);
}

std::int16_t VolgaByteReader::readInt16(const char* failure)
{
    const std::uint8_t* p = take(2, failure);
    // The sign comes from the cast: bytes 0x00 0x80 give -32768 and 0xFF 0x7F give 32767.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}

std::int32_t VolgaByteReader::readInt32(const char* failure)
{
    const std::uint8_t* p = take(4, failure);
    const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                            (static_cast<std::uint32_t>(p[2]) << 16) |
                            (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(v);
}
