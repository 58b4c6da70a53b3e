#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The translation table: the lines of the active language file, in file order, and the lookup that
// replaces the first bracketed key of a text by its entry. No widgets, so every window and the data
// rules can share one.
class Translator
{
public:
    const QStringList& lines() const { return m_lines; }
    void setLines(const QStringList& lines) { m_lines = lines; }

    QString traduci(const QString& text) const;

    // Replaces the table by the file's lines; throws std::runtime_error and keeps the table as it was
    // when the file cannot be read.
    void load(const QString& path);
    // Writes every line followed by CR LF (UTF-8), replacing the file; throws std::runtime_error.
    void save(const QString& path) const;

    // True when at least one of the keys has a non-empty entry in the table.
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

private:
    QStringList m_lines;
};
