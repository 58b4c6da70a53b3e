#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// The translation table: the lines of the active language file, in file order, and the lookup that
// replaces the first bracketed key of a text by its entry. No widgets, so every window and the data
// rules can share one.
class Translator
{
public:
    const QStringList& lines() const { return m_lines; }
    void setLines(const QStringList& lines);

    QString traduci(const QString& text) const;

    // Entries looked up when the table lacks a key or leaves it empty: the delivered file of the same
    // language, so that a file copied before an upgrade still gives the newer keys.
    void setFallback(const QStringList& lines);

    // Replaces the table by the file's lines; throws std::runtime_error and keeps the table as it was
    // when the file cannot be read or is not a plain file (a folder, or a pipe that would never end).
    void load(const QString& path);
    // Writes every line followed by CR LF (UTF-8), replacing the file; throws std::runtime_error.
    void save(const QString& path) const;

    // True when at least one of the keys has a non-empty entry in the table itself (not its fallback).
    bool givesAnyOf(const QStringList& keys) const;
    // The keys of the entries of a language file's lines, as they are written there.
    static QStringList keysOf(const QStringList& lines);

    // Language files come as UTF-8 or, from the older version, as Windows-1252; a NUL ends the text.
    // A file that starts with a byte-order mark is read in the encoding it names (UTF-16, as a text
    // editor may save it).
    static QString decode(const QByteArray& bytes);
    // CR LF, a lone LF and a lone CR all end a line.
    static QStringList splitLines(const QString& text);
    static QStringList readLines(const QString& path);

    // No key of the program is longer; a longer key part never matches and is not indexed.
    static constexpr qsizetype kMaxKey = 256;
    // An entry's text is cut here: no caption or message is longer, and a huge one would only cost
    // the layout of every window that shows it.
    static constexpr qsizetype kMaxText = 4096;

private:
    // The first entry of each key, by its case-folded key: one look-up per text, whatever the file's size.
    static QHash<QString, QString> index(const QStringList& lines);

    QStringList m_lines;
    QHash<QString, QString> m_entries;
    QHash<QString, QString> m_fallback;
};
