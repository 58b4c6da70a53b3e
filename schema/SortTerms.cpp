/*
 * Turns a stored sort order into SQL without pasting stored text into it. splitCommaText breaks
 * the stored text into items, and parseTerm checks each item against the table's columns,
 * returning the column's own name with a direction and whether it holds text. orderBy then builds
 * the ORDER BY list from those checked terms only. parse throws on the first bad term.
 */
#include "SortTerms.h"

#include "DataSetError.h"

#include <QRegularExpression>

QStringList SortTerms::splitCommaText(const QString& text)
{
    // Follows the string list's own reader step by step, empty items included.
    QStringList items;
    // Text after a NUL character is ignored, as if the string ended there.
    const int nul = text.indexOf(QChar(0));
    const int n = nul < 0 ? text.size() : nul;
    // Blanks are the characters with codes 1 to 32. A NUL is never one, since n stops before it.
    auto blank = [&](int i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= ' '; };
    int i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            // An unquoted item ends at a blank or a comma, so "a b" gives two items.
            while (i < n && text[i].unicode() > ' ' && text[i] != QLatin1Char(','))
                item += text[i++];
        }
        items << item;
        while (blank(i))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            // A trailing comma adds an empty last item: "a," gives "a" and "". Two commas in a
            // row, as in "a,,b", give an empty item between them through the unquoted branch.
            if (i + 1 == n)
                items << QString();
            do {
                ++i;
            } while (blank(i));
        }
    }
    return items;
}

SortTerm SortTerms::parseTerm(const QString& term, const TableDef& table)
{
    static const QRegularExpression form(
        QStringLiteral("^\\s*(?:\\[([^\\]]*)\\]|([A-Za-z_][A-Za-z0-9_]*))(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(term);
    // Group 1 is a bracketed name and group 2 a bare one. Only the bracketed form may hold blanks.
    const QString name = m.hasMatch() ? (m.captured(1).isNull() ? m.captured(2) : m.captured(1)) : QString();
    const int index = table.indexOf(name);
    if (!m.hasMatch() || index < 0)
        throw DataSetError(QStringLiteral("Invalid sort term '%1' for table %2").arg(term, table.name));
    // Returns the field's stored spelling, not the term's, so a lower-case term still names the
    // real column. Any direction but DESC, or none, is ascending.
    return {table.fields[index].name, m.captured(3).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0,
            table.fields[index].kind == FieldKind::Text};
}

QList<SortTerm> SortTerms::parse(const QStringList& terms, const TableDef& table)
{
    QList<SortTerm> out;
    for (const QString& t : terms)
        out << parseTerm(t, table);
    return out;
}

QString SortTerms::orderBy(const QList<SortTerm>& terms)
{
    QStringList parts;
    for (const SortTerm& t : terms)
        parts << QStringLiteral("NULLIF([%1], '')%2 %3")
                     .arg(t.field, t.text ? QStringLiteral(" COLLATE NOCASE") : QString(),
                          t.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    parts << QStringLiteral("rowid ASC");
    return parts.join(QStringLiteral(", "));
}
