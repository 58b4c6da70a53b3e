/*
 * Reads a whole CSV file into a CsvTable. It rejects binary or NUL-holding bytes, decodes by byte
 * order mark, UTF-8 or a Windows-1252 fallback, and picks the separator from the header line. It
 * then scans the text once, storing unquoted fields as slices of the decoded text and quoted ones
 * as built strings; the first non-blank row becomes the header. Each failure goes through fail(),
 * which records a Problem and its line; progress is reported every 1<<20 characters, and a refusal
 * ends the read with Cancelled.
 */
#include "CsvReader.h"

#include "Translator.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace {

// Control bytes that no text file holds; a handful may be noise, many mean a binary file. NUL is
// told apart: it is also what UTF-16 without its mark looks like.
bool looksBinary(const QByteArray& bytes)
{
    // Only the first 64 KiB are checked.
    const qsizetype n = std::min<qsizetype>(bytes.size(), 65536);
    qsizetype odd = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c != 0 && c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            ++odd;
    }
    // The bytes count as binary when at least 8 such bytes make up 1% or more of the scan. For
    // example, 10 in 1000 bytes is binary, 5 is not, and neither is 9 in 4096.
    return odd >= 8 && odd * 100 >= n;
}

} // namespace

QString CsvReader::problemKey(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::Unreadable:
        return QStringLiteral("[CSV_ERR_LETTURA]");
    case Problem::Empty:
        return QStringLiteral("[CSV_ERR_VUOTO]");
    case Problem::Binary:
        return QStringLiteral("[CSV_ERR_BINARIO]");
    case Problem::NulBytes:
        return QStringLiteral("[CSV_ERR_NUL]");
    case Problem::FieldTooLong:
        return QStringLiteral("[CSV_ERR_CAMPO_LUNGO]");
    case Problem::UnbalancedQuote:
        return QStringLiteral("[CSV_ERR_VIRGOLETTE]");
    case Problem::HeaderOnly:
        return QStringLiteral("[CSV_ERR_SOLO_INTESTAZIONE]");
    case Problem::Cancelled:
        return QStringLiteral("[CSV_ANNULLATO]");
    }
    return {};
}

bool CsvReader::fail(Problem problem, int line)
{
    // Returns false so callers can end with return fail(...); the line stays 0 when no line
    // applies.
    m_problem = problem;
    m_problemLine = line;
    return false;
}

QString CsvReader::decode(const QByteArray& bytes, QString* encoding)
{
    auto name = [&](const char* n) {
        if (encoding)
            *encoding = QLatin1String(n);
    };
    // A UTF-16 byte order mark picks the byte order and is skipped.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const bool le = bytes.startsWith("\xFF\xFE");
        name(le ? "UTF-16LE" : "UTF-16BE");
        QStringDecoder d(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    // Stateless, so hasError() tells whether the whole input was valid UTF-8.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bom ? bytes.mid(3) : bytes);
    if (!utf8.hasError()) {
        name("UTF-8");
        return text;
    }
    // Any invalid UTF-8 sends the whole file to Translator::decode, reported as Windows-1252.
    name("Windows-1252");
    return Translator::decode(bytes);
}

QChar CsvReader::detectSeparator(const QString& text)
{
    // The header line, outside quotes: whichever of the three it holds most.
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            break;
        else if (c == QLatin1Char(','))
            ++comma;
        else if (c == QLatin1Char(';'))
            ++semicolon;
        else if (c == QLatin1Char('\t'))
            ++tab;
    }
    // Ties go to the comma: a tab must beat the comma and at least equal the semicolon, and a
    // semicolon must beat the comma, so "a;b;c,d" gives ';'.
    if (tab > comma && tab >= semicolon)
        return QLatin1Char('\t');
    if (semicolon > comma)
        return QLatin1Char(';');
    return QLatin1Char(',');
}

bool CsvReader::readFile(const QString& path, CsvTable& table)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(Problem::Unreadable);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(Problem::Unreadable);
    return read(bytes, table);
}

bool CsvReader::read(const QByteArray& bytes, CsvTable& table)
{
    m_problem = Problem::None;
    m_problemLine = 0;
    table = CsvTable();
    // UTF-16 text holds NUL bytes as a matter of course, so the byte checks apply only to files
    // without its mark.
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (!utf16) {
        if (looksBinary(bytes))
            return fail(Problem::Binary);
        // A NUL in an 8-bit text is either a damaged file or UTF-16 without its mark.
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            return fail(Problem::NulBytes, int(bytes.left(nul).count('\n')) + 1);
    }
    table.setText(decode(bytes, &table.encoding));
    const QString& text = table.text();
    if (text.size() >= CsvTable::maxCharacters)
        return fail(Problem::FieldTooLong);
    // After decoding, a U+0000 in UTF-16 text still counts as a NUL.
    if (utf16 && text.contains(QChar(0)))
        return fail(Problem::NulBytes, int(text.left(text.indexOf(QChar(0))).count(QLatin1Char('\n'))) + 1);
    if (text.trimmed().isEmpty())
        return fail(Problem::Empty);
    const QChar sep = detectSeparator(text);
    table.separator = sep;

    const qsizetype n = text.size();
    const QChar* p = text.constData();
    // Reserves room for a guess of one cell per eight characters.
    table.reserve(n / 8);
    // A field without quotes is taken as one slice of the text; only quoted fields are built up
    // character by character.
    QString quotedText;
    qsizetype fieldStart = 0;
    // line counts physical lines, rowLine is the line the current row began on, and quoteLine is
    // where an open quote began, for the unbalanced-quote report.
    int line = 1, rowLine = 1;
    bool quoted = false, wasQuoted = false;
    int quoteLine = 0;
    bool first = true;
    qint64 nextReport = 1 << 20;
    auto takeField = [&](qsizetype end) {
        if (wasQuoted) {
            // Anything after the closing quote belongs to the field, as spreadsheets read it.
            quotedText.append(p + fieldStart, end - fieldStart);
            table.appendQuoted(quotedText);
            quotedText.clear();
        } else {
            table.appendSlice(fieldStart, end - fieldStart);
        }
    };
    auto endRow = [&](qsizetype end) {
        const bool quotedField = wasQuoted;
        takeField(end);
        // A line with nothing on it is not a row.
        if (table.pendingCells() == 1 && table.pendingCell(0).isEmpty() && !quotedField) {
            table.dropRow();
        } else if (first) {
            table.takeHeader();
            first = false;
        } else {
            table.endRow(rowLine);
        }
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (i >= nextReport) {
            nextReport += 1 << 20;
            if (m_progress && !m_progress(i, n))
                return fail(Problem::Cancelled);
        }
        if (quoted) {
            // Up to the next quote in one piece.
            qsizetype quote = text.indexOf(QLatin1Char('"'), i);
            if (quote < 0)
                quote = n;
            const QStringView piece(p + i, quote - i);
            line += int(piece.count(QLatin1Char('\n')));
            quotedText.append(piece);
            if (quotedText.size() > maxFieldChars)
                return fail(Problem::FieldTooLong, line);
            // The text ended inside quotes: the loop stops and the check after it reports
            // UnbalancedQuote.
            if (quote == n)
                break;
            // A doubled quote is one literal quote, and both characters are consumed.
            if (quote + 1 < n && p[quote + 1] == QLatin1Char('"')) {
                quotedText += QLatin1Char('"');
                i = quote + 1;
            } else {
                quoted = false;
                // takeField picks up any text after the closing quote, up to the separator;
                // setting i to quote lets the loop step past the quote.
                fieldStart = quote + 1;
                i = quote;
            }
        } else if (c == sep) {
            takeField(i);
            wasQuoted = false;
            fieldStart = i + 1;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            endRow(i);
            // CRLF counts as one line end.
            if (c == QLatin1Char('\r') && i + 1 < n && p[i + 1] == QLatin1Char('\n'))
                ++i;
            ++line;
            rowLine = line;
            fieldStart = i + 1;
        } else if (c == QLatin1Char('"') && i == fieldStart && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
            quoteLine = line;
        } else if (i - fieldStart >= maxFieldChars) {
            return fail(Problem::FieldTooLong, line);
        }
    }
    if (quoted)
        return fail(Problem::UnbalancedQuote, quoteLine);
    // A last line without a line end still ends its row.
    if (fieldStart < n || table.pendingCells() > 0 || wasQuoted)
        endRow(n);
    table.squeeze();
    if (m_progress)
        m_progress(n, n);
    if (table.header.isEmpty())
        return fail(Problem::Empty);
    // A header with no data rows is reported as its own problem.
    if (table.rowCount() == 0)
        return fail(Problem::HeaderOnly);
    return true;
}
