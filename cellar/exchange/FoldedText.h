#pragma once

#include <QStringView>
#include <QUtf8StringView>
#include <QtGlobal>

// Texts compared as a wine's code or name is matched: blanks around it do not count, and letters are
// compared by their case-folded form, one code point at a time. The same text hashes and compares
// alike whether it comes as UTF-16 (a file's cell) or as the UTF-8 the cellar stores, so the cards'
// keys are never turned into strings of their own.
class FoldedText
{
public:
    // Hashes one or more texts in a row; separate() between them keeps "ab"+"c" apart from "a"+"bc".
    class Hasher
    {
    public:
        void add(QStringView text);
        void add(QUtf8StringView text);
        void separate() { mix(0x110000u); } // not a code point
        quint64 value() const { return m_hash; }
        // Whether nothing but blanks was added.
        bool empty() const { return m_empty; }

    private:
        void mix(char32_t c)
        {
            m_hash = (m_hash ^ c) * 0x100000001b3ull;
        }
        quint64 m_hash = 0xcbf29ce484222325ull;
        bool m_empty = true;
    };

    static bool equal(QStringView a, QUtf8StringView b);
    static bool equal(QStringView a, QStringView b);
    static bool equal(QUtf8StringView a, QUtf8StringView b);
    static QUtf8StringView trimmed(QUtf8StringView text);
};
