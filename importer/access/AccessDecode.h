#pragma once

#include "AccessValue.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The value encodings of Jet files, free of any library: what the converter reads from the raw bytes.
class AccessDecode
{
public:
    // A Jet 4 text: UTF-16LE, or the compressed form (0xFF 0xFE, then one byte per character with a
    // zero byte switching between one and two bytes per character). Replaces out.
    static void jet4Text(const std::uint8_t* data, std::size_t size, std::string& out);
    // A Jet 3 text in the file's Windows code page (1252 unless codePage names another). Replaces out.
    static void jet3Text(const std::uint8_t* data, std::size_t size, int codePage, std::string& out);

    // Days since 1899-12-30, the fraction the time of day; before that day the whole part counts back
    // while the fraction still counts forward. Rounded to the second. False outside the years 1 to 9999.
    static bool moment(double dayNumber, AccessValue::Moment& out);

    // The Single as the shortest decimal that reads back as the same Single, then as a double: a user
    // who typed 0.3 gets 0.3, not 0.30000001192092896.
    static double single(float value);
    // Currency is a whole number of ten-thousandths.
    static double currency(std::int64_t tenThousandths) { return double(tenThousandths) / 10000.0; }

    static std::int16_t int16(const std::uint8_t* p) { return std::int16_t(p[0] | (p[1] << 8)); }
    static std::int32_t int32(const std::uint8_t* p)
    {
        return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                            (std::uint32_t(p[3]) << 24));
    }
    static std::int64_t int64(const std::uint8_t* p);
    static float float32(const std::uint8_t* p);
    static double float64(const std::uint8_t* p);
};
