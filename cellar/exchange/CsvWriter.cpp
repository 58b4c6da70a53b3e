/*
 * Builds the file in a memory buffer that starts with the UTF-8 byte-order mark, writes it out
 * each time it reaches a megabyte, and writes the rest at commit. Each field is encoded on its
 * own: an optional apostrophe guard, then quoting where needed. open comes first, then writeRow
 * calls, then commit or cancel.
 */
#include "CsvWriter.h"

#include <QVector>

CsvWriter::CsvWriter(const QString& path) : m_file(path) {}

bool CsvWriter::open()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return false;
    m_buffer = QByteArray("\xEF\xBB\xBF");
    return true;
}

bool CsvWriter::needsGuard(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    // A text that already starts with the apostrophe gets one more, so that taking one off on import
    // gives it back exactly.
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@') ||
           (c == QLatin1Char('\'') && text.size() > 1 && needsGuard(text.mid(1)));
}

QString CsvWriter::unguard(const QString& text)
{
    // The apostrophe comes off only when the rest would itself have been guarded: "'=1" gives
    // "=1", while "'abc" stays as it is because the writer never guards "abc".
    if (text.size() > 1 && text.front() == QLatin1Char('\'') && needsGuard(QStringView(text).mid(1)))
        return text.mid(1);
    return text;
}

QStringView CsvWriter::unguard(QStringView text)
{
    if (text.size() > 1 && text.front() == QLatin1Char('\'') && needsGuard(text.mid(1)))
        return text.mid(1);
    return text;
}

QByteArray CsvWriter::field(const QString& text, bool guard)
{
    QByteArray b = (guard && needsGuard(text) ? QLatin1Char('\'') + text : text).toUtf8();
    // A comma, quote, line break or a blank at either end forces quoting, and inner quotes are
    // doubled, so a"b is written as "a""b".
    if (b.contains(',') || b.contains('"') || b.contains('\n') || b.contains('\r') || b.startsWith(' ') ||
        b.endsWith(' ')) {
        b.replace("\"", "\"\"");
        b = '"' + b + '"';
    }
    return b;
}

void CsvWriter::writeRow(const QStringList& cells)
{
    writeRow(cells, QVector<bool>());
}

void CsvWriter::writeRow(const QStringList& cells, const QVector<bool>& guarded)
{
    for (int i = 0; i < cells.size(); ++i) {
        if (i)
            m_buffer += ',';
        m_buffer += field(cells[i], i < guarded.size() && guarded[i]);
    }
    m_buffer += "\r\n";
    if (m_buffer.size() >= (1 << 20)) {
        m_file.write(m_buffer);
        m_buffer.clear();
    }
}

bool CsvWriter::commit()
{
    // After cancelWriting, the commit that follows discards the partial file instead of putting it
    // in place, and the earlier file under the name stays.
    if (!m_buffer.isEmpty() && m_file.write(m_buffer) != m_buffer.size()) {
        m_file.cancelWriting();
        m_file.commit();
        return false;
    }
    m_buffer.clear();
    return m_file.commit();
}
