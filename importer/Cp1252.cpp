/*
 * Converts between bytes of the Western Windows code page and Unicode through one 32-entry table
 * for 0x80..0x9F, while every other byte equals its code point. toUnicode and toUtf8 decode byte
 * by byte, and fromUnicode encodes by searching the same table backwards.
 */
#include "Cp1252.h"

namespace {
// 0x80..0x9F; the five unassigned bytes keep their C1 control value, as the system's converter does.
const char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QString Cp1252::toUnicode(const std::string& bytes)
{
    // One QChar per byte, so the text is exactly as long as the input; it is left uninitialised
    // because the loop writes every slot.
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return text;
}

void Cp1252::toUtf8(std::string_view bytes, std::string& out)
{
    out.clear();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        // Bytes 0xA0..0xFF keep their value, so 0xE9 gives U+00E9 and then C3 A9. Every table
        // entry is below 0x10000, so three bytes are always enough; 0x80 gives U+20AC and then E2
        // 82 AC.
        const char16_t u = b < 0xA0 ? high[b - 0x80] : char16_t(b);
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

std::string Cp1252::fromUnicode(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            bytes += static_cast<char>(u);
            continue;
        }
        // A character neither in the direct ranges nor in the table becomes '?'. For example,
        // U+0080 is not in the table, so it gives '?' rather than byte 0x80.
        char mapped = '?';
        for (int i = 0; i < 32; ++i) {
            if (high[i] == u) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        }
        bytes += mapped;
    }
    return bytes;
}
