/*
 * Turns raw Access field bytes into UTF-8 text, calendar moments and numbers. Jet 4 text is UTF-16
 * little-endian, in a compressed form when it starts with FF FE; Jet 3 text is in a one-byte code
 * page converted through iconv, with Cp1252 when the code page is 0, 1252 or unknown to iconv.
 * moment turns an Access day number into a date and time through ImportConversion::civilDay. The
 * number readers build values from bytes, least significant first for int64.
 */
#include "AccessDecode.h"

#include "Cp1252.h"
#include "ImportConversion.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <iconv.h>
#include <string_view>

namespace {
// Standard UTF-8 encoding, e.g. U+00E8 gives C3 A8; inputs stay at or below U+10FFFF because
// surrogate pairs are joined before this.
void appendUtf8(char32_t u, std::string& out)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xF0 | (u >> 18));
        out += char(0x80 | ((u >> 12) & 0x3F));
        out += char(0x80 | ((u >> 6) & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
}

// 1899-12-30 as a day number counted from 1 January of year 1 (day 1).
constexpr std::int64_t accessDayZero = 693594;
} // namespace

void AccessDecode::jet4Text(const std::uint8_t* data, std::size_t size, std::string& out)
{
    out.clear();
    std::size_t i = 0;
    bool compressed = false;
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        compressed = true;
        i = 2;
    }
    char16_t pendingHigh = 0;
    // A high surrogate waits for the next unit; a pair becomes one character, and a lone high or
    // low surrogate becomes U+FFFD.
    const auto unit = [&](char16_t u) {
        if (pendingHigh) {
            if (u >= 0xDC00 && u <= 0xDFFF) {
                appendUtf8(0x10000 + ((char32_t(pendingHigh) - 0xD800) << 10) + (u - 0xDC00), out);
                pendingHigh = 0;
                return;
            }
            appendUtf8(0xFFFD, out);
            pendingHigh = 0;
        }
        if (u >= 0xD800 && u <= 0xDBFF)
            pendingHigh = u;
        else if (u >= 0xDC00 && u <= 0xDFFF)
            appendUtf8(0xFFFD, out);
        else
            appendUtf8(u, out);
    };
    if (!compressed) {
        // A last odd byte is ignored.
        for (; i + 1 < size; i += 2)
            unit(char16_t(data[i] | (data[i + 1] << 8)));
    } else {
        // Segments end at a zero byte, which switches between one byte and two bytes per character;
        // the writer never puts a zero byte inside a segment.
        bool oneByte = true;
        // E.g. FF FE 41 42 00 E8 00 gives "AB" from the first segment, then U+00E8 from the
        // two-byte one.
        while (i < size) {
            std::size_t end = i;
            while (end < size && data[end] != 0)
                ++end;
            if (oneByte) {
                for (std::size_t k = i; k < end; ++k)
                    unit(data[k]);
            } else {
                for (std::size_t k = i; k + 1 < end; k += 2)
                    unit(char16_t(data[k] | (data[k + 1] << 8)));
            }
            oneByte = !oneByte;
            // Skips the zero byte that ended the segment.
            i = end + 1;
        }
    }
    if (pendingHigh)
        appendUtf8(0xFFFD, out);
}

void AccessDecode::jet3Text(const std::uint8_t* data, std::size_t size, int codePage, std::string& out)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (codePage == 0 || codePage == 1252) {
        Cp1252::toUtf8(bytes, out);
        return;
    }
    out.clear();
    const std::string from = "CP" + std::to_string(codePage);
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == iconv_t(-1)) {
        Cp1252::toUtf8(bytes, out);
        return;
    }
    // Room for four output bytes per input byte, more than a one-byte code page needs even with
    // replacements.
    std::string buffer(size * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = size;
    char* to = buffer.data();
    std::size_t toLeft = buffer.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &to, &toLeft) != std::size_t(-1))
            break;
        // A byte the code page does not know: a replacement character, and on.
        ++in;
        --inLeft;
        if (toLeft >= 3) {
            std::memcpy(to, "\xEF\xBF\xBD", 3);
            to += 3;
            toLeft -= 3;
        }
    }
    iconv_close(cd);
    out.assign(buffer.data(), std::size_t(to - buffer.data()));
}

// Example: 1.5 gives seconds 129600, day 1, second 43200: 1899-12-31 12:00:00. For -1.25 the
// fraction counts forward from day -1: seconds -64800 become day -1, second 21600, 1899-12-29
// 06:00:00.
bool AccessDecode::moment(double dayNumber, AccessValue::Moment& out)
{
    // Years 1 to 9999 lie well inside these bounds; the test keeps the arithmetic away from overflow.
    if (!std::isfinite(dayNumber) || dayNumber < -800000.0 || dayNumber > 3000000.0)
        return false;
    const double whole = std::trunc(dayNumber);
    const double fraction = std::fabs(dayNumber - whole);
    // Rounding to whole seconds can reach 86400, which simply carries into the next day.
    const std::int64_t seconds = std::int64_t(whole) * 86400 + std::llround(fraction * 86400.0);
    std::int64_t day = seconds / 86400;
    std::int64_t second = seconds % 86400;
    if (second < 0) {
        second += 86400;
        --day;
    }
    int y = 0, m = 0, d = 0;
    if (!ImportConversion::civilDay(day + accessDayZero, y, m, d))
        return false;
    out.year = y;
    out.month = m;
    out.day = d;
    out.hour = int(second / 3600);
    out.minute = int(second / 60 % 60);
    out.second = int(second % 60);
    return true;
}

// Goes through the shortest decimal text of the float, so 0.1f gives 0.1 rather than
// 0.100000001490116; if parsing fails the plain widened value stays.
double AccessDecode::single(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, value);
    double result = double(value);
    std::from_chars(text, written.ptr, result);
    return result;
}

std::int64_t AccessDecode::int64(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    // p[0] is the least significant byte.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return std::int64_t(v);
}

float AccessDecode::float32(const std::uint8_t* p)
{
    const std::uint32_t bits = std::uint32_t(int32(p));
    float f;
    // memcpy carries the bits over unchanged.
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double AccessDecode::float64(const std::uint8_t* p)
{
    const std::uint64_t bits = std::uint64_t(int64(p));
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}
