/*
 * Formats numbers by a picture of up to three ";"-separated sections, and picks the display text
 * of report values. sections splits a pattern without splitting inside quotes; formatSection reads
 * one section into a literal prefix, digit placeholder counts, a grouping flag and a literal
 * suffix, then rounds and assembles the number. formatNumber chooses the section by the value's
 * sign, and format chooses between a date pattern, a number picture and the value's own text by
 * the value's type.
 */
#include "ReportFormat.h"

#include "../common/DecimalRounding.h"

#include <QStringList>
#include <cmath>

namespace {

// A ";" inside quotes stays in its section: "'a;b'0" is one section.
QStringList sections(const QString& pattern)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            cur += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    out << cur;
    return out;
}

// Formats |value| by one section.
QString formatSection(double value, const QString& section, const QLocale& locale)
{
    QString prefix, suffix;
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool grouping = false, seenPlaceholder = false, inDecimals = false, afterDigits = false;
    QChar quote;
    // Literals before the first placeholder go to the prefix; once a literal follows a
    // placeholder, everything after it, later "0" and "#" included, goes to the suffix.
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                (afterDigits ? suffix : prefix) += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            if (seenPlaceholder)
                afterDigits = true;
            continue;
        }
        const bool placeholder = c == QLatin1Char('0') || c == QLatin1Char('#');
        if (placeholder && !afterDigits) {
            seenPlaceholder = true;
            if (inDecimals)
                (c == QLatin1Char('0') ? decZeros : decHashes)++;
            else if (c == QLatin1Char('0'))
                ++intZeros;
        } else if (c == QLatin1Char('.') && !afterDigits && !inDecimals) {
            inDecimals = true;
            seenPlaceholder = true;
        } else if (c == QLatin1Char(',') && seenPlaceholder && !inDecimals && !afterDigits) {
            grouping = true;
        } else {
            if (seenPlaceholder)
                afterDigits = true;
            (afterDigits ? suffix : prefix) += c;
        }
    }
    // A section with no placeholder is pure literal text and shows no digits.
    if (!seenPlaceholder)
        return prefix + suffix;

    const int decimals = decZeros + decHashes;
    const double rounded = roundHalfAway(value, decimals);
    QString digits = QString::number(rounded, 'f', decimals);
    QString intPart = digits, decPart;
    const int dot = digits.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        decPart = digits.mid(dot + 1);
    }
    // Decimal places beyond the "0" count drop trailing zeros: "0.0#" with 1.5 gives "1.50", then
    // "1.5".
    while (decPart.size() > decZeros && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // With no "0" in the integer part a zero integer disappears: "#.00" with 0.25 gives ".25", and
    // "#" with 0.4 gives nothing.
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(QLatin1Char('0'));
    if (grouping && intPart.size() > 3) {
        const QString sep = locale.groupSeparator();
        // For example, "1234567" gets a separator at 4, giving "1234,567", then at 1, giving
        // "1,234,567".
        for (int i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, sep);
    }
    QString out = intPart;
    if (!decPart.isEmpty())
        out += locale.decimalPoint() + decPart;
    return prefix + out + suffix;
}

} // namespace

QString ReportFormat::formatNumber(double value, const QString& pattern, const QLocale& locale)
{
    if (!std::isfinite(value))
        return QString();
    const QStringList s = sections(pattern);
    // The zero section applies only to an exact zero, not to a value that merely rounds to zero.
    if (value == 0.0 && s.size() >= 3 && !s[2].isEmpty())
        return formatSection(0.0, s[2], locale);
    // A negative section gets the absolute value, so it writes its own sign if it wants one.
    if (value < 0.0) {
        if (s.size() >= 2 && !s[1].isEmpty())
            return formatSection(-value, s[1], locale);
        const QString positive = formatSection(-value, s[0], locale);
        // A value that rounds to nothing shows no minus sign.
        bool anyDigit = false;
        // For example, -0.001 with "0.00" gives "0.00", which has no nonzero digit, so no minus is
        // added.
        for (const QChar c : positive)
            anyDigit = anyDigit || (c.isDigit() && c != QLatin1Char('0'));
        return anyDigit ? QStringLiteral("-") + positive : positive;
    }
    return formatSection(value, s[0], locale);
}

QString ReportFormat::format(const ReportValue& value, const QString& pattern, const QLocale& locale)
{
    // With no pattern, or a null value, the value's display text is preferred over its plain text.
    if (pattern.isEmpty() || value.isNull())
        return value.hasDisplay() ? value.display() : value.toText();
    if (value.isDate())
        return locale.toString(value.toDate(), pattern);
    if (value.isNumber())
        return formatNumber(value.toNumber(), pattern, locale);
    if (value.isText()) {
        bool ok = false;
        // A text that parses as a number after trimming, such as " 12.5", is formatted as that
        // number; otherwise it falls through to its own text.
        const double d = value.toText().trimmed().toDouble(&ok);
        if (ok)
            return formatNumber(d, pattern, locale);
    }
    return value.hasDisplay() ? value.display() : value.toText();
}
