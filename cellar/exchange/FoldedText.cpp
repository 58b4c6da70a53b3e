/*
 * Matches and hashes texts by code point after trimming the blanks at both ends and case-folding
 * each code point. UTF-16 and UTF-8 are read through two small readers with the same interface, so
 * one template compares any pair of encodings. Hasher mixes each folded code point with an FNV-1a
 * step, so a text hashes alike in either encoding whenever both decode to the same code points.
 */
#include "FoldedText.h"

#include <QChar>

namespace {
char32_t fold(char32_t c)
{
    // ASCII is folded by hand, 'A' (65) to 'a' (97), and skips the Unicode lookup.
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 32 : c;
    return QChar::toCaseFolded(c);
}

// Reads code points off UTF-16; an unpaired surrogate stands for itself.
struct Utf16Reader
{
    const char16_t* p;
    const char16_t* end;
    bool atEnd() const { return p == end; }
    char32_t next()
    {
        const char16_t c = *p++;
        if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p))
            return QChar::surrogateToUcs4(c, *p++);
        return c;
    }
};

// Reads code points off UTF-8; a byte that does not start a well-formed sequence reads as U+FFFD, as
// QString::fromUtf8 would show it.
struct Utf8Reader
{
    const unsigned char* p;
    const unsigned char* end;
    bool atEnd() const { return p == end; }
    char32_t next()
    {
        const unsigned char c = *p++;
        if (c < 0x80)
            return c;
        // The lead byte gives the count of continuation bytes: 0xc2–0xdf one, 0xe0–0xef two,
        // 0xf0–0xf4 three. Bytes 0x80–0xc1 and 0xf5 and up never start a sequence.
        const int more = c >= 0xf5 ? -1 : c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 ? 1 : -1;
        if (more < 0 || end - p < more)
            return 0xfffd;
        // Keeps the lead byte's payload bits, 0x1f, 0x0f or 0x07. For example, C3 A9 gives (0x03
        // << 6) | 0x29 = 0xE9.
        char32_t cp = c & (0x3f >> more);
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xc0) != 0x80)
                return 0xfffd;
            cp = (cp << 6) | (p[i] & 0x3f);
        }
        p += more;
        return cp;
    }
};

template <typename A, typename B> bool foldedEqual(A a, B b)
{
    while (!a.atEnd() && !b.atEnd())
        if (fold(a.next()) != fold(b.next()))
            return false;
    // Equal only when both run out together, so a prefix never matches the longer text.
    return a.atEnd() && b.atEnd();
}

Utf16Reader reader(QStringView text)
{
    text = text.trimmed();
    return {text.utf16(), text.utf16() + text.size()};
}

Utf8Reader reader(QUtf8StringView text)
{
    text = FoldedText::trimmed(text);
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    return {p, p + text.size()};
}
} // namespace

QUtf8StringView FoldedText::trimmed(QUtf8StringView text)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    Utf8Reader front{begin, end};
    while (!front.atEnd()) {
        const unsigned char* at = front.p;
        if (!QChar::isSpace(front.next())) {
            front.p = at;
            break;
        }
    }
    begin = front.p;
    while (end != begin) {
        const unsigned char* at = end - 1;
        // Steps back over continuation bytes to where the last character starts, then decodes it.
        // A character that does not end exactly at end, or is not a blank, stops the trimming.
        while (at != begin && (*at & 0xc0) == 0x80)
            --at;
        Utf8Reader last{at, end};
        const char32_t c = last.next();
        if (last.p != end || !QChar::isSpace(c))
            break;
        end = at;
    }
    return QUtf8StringView(reinterpret_cast<const char*>(begin), end - begin);
}

void FoldedText::Hasher::add(QStringView text)
{
    for (Utf16Reader r = reader(text); !r.atEnd();) {
        mix(fold(r.next()));
        m_empty = false;
    }
}

void FoldedText::Hasher::add(QUtf8StringView text)
{
    for (Utf8Reader r = reader(text); !r.atEnd();) {
        mix(fold(r.next()));
        m_empty = false;
    }
}

bool FoldedText::equal(QStringView a, QUtf8StringView b)
{
    return foldedEqual(reader(a), reader(b));
}

bool FoldedText::equal(QStringView a, QStringView b)
{
    return foldedEqual(reader(a), reader(b));
}

bool FoldedText::equal(QUtf8StringView a, QUtf8StringView b)
{
    return foldedEqual(reader(a), reader(b));
}
