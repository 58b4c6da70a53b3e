#pragma once

#include "CsvTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

// Reads CSV text as spreadsheets write it: the encoding from the byte-order mark or the bytes
// (UTF-8, UTF-16 with a mark, else Windows-1252), the separator from the header line (comma,
// semicolon or tab), RFC 4180 quoting with separators, quotes and line breaks inside fields.
// A file that cannot be a spreadsheet (binary, NUL bytes, a field beyond the limit, a quote never
// closed, no rows) is refused as a whole with a problem that names what is wrong and where.
class CsvReader
{
public:
    enum class Problem {
        None,
        Unreadable,
        Empty,
        Binary,
        NulBytes,
        FieldTooLong,
        UnbalancedQuote,
        HeaderOnly,
        Cancelled
    };

    // Longest field accepted; no card column holds more than a hundred characters, so this only
    // keeps a hostile file from filling the memory.
    static constexpr int maxFieldChars = 100000;

    // Called now and then with the characters read so far and the total; false stops the reading.
    using Progress = std::function<bool(qint64 done, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    bool readFile(const QString& path, CsvTable& table);
    bool read(const QByteArray& bytes, CsvTable& table);

    Problem problem() const { return m_problem; }
    int problemLine() const { return m_problemLine; }
    // The bracketed key of the problem's message, with %1 for the line where it has one.
    static QString problemKey(Problem problem);

    static QString decode(const QByteArray& bytes, QString* encoding);
    static QChar detectSeparator(const QString& text);

private:
    bool fail(Problem problem, int line = 0);

    Progress m_progress;
    Problem m_problem = Problem::None;
    int m_problemLine = 0;
};
