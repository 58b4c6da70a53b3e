/*
 * Converts card values between spreadsheet text and the form the cellar stores, and compares them.
 * toText writes a stored value for export. fromText reads a cell through parseNumber and parseDate
 * and reports a bracketed problem key when the cell cannot be read. same decides equality by field
 * kind. Both parsers try a quick path for the formats the cellar writes before slower, more
 * forgiving ones.
 */
#include "CardValues.h"

#include "Record.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

// A null stored value gives an empty text. A date at midnight is written as the day alone:
// 2024-12-31 at 00:00 gives "2024-12-31", and at 18:30 gives "2024-12-31 18:30:00". A number keeps
// 15 significant digits: 12.5 gives "12.5" and 1e20 gives "1e+20".
QString CardValues::toText(const FieldDef& field, const QVariant& stored)
{
    if (stored.isNull())
        return {};
    switch (field.kind) {
    case FieldKind::DateTime: {
        // Split as written, without the time zone rules: a stored day is a wall-clock value.
        QDate day;
        QTime time;
        if (!Record::splitDateTime(stored.toString(), &day, &time))
            return stored.toString();
        return time == QTime(0, 0)
                   ? day.toString(Qt::ISODate)
                   : day.toString(Qt::ISODate) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    }
    case FieldKind::YesNo:
        return stored.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Float:
        return QString::number(stored.toDouble(), 'g', 15);
    default:
        return stored.toString();
    }
}

bool CardValues::parseNumber(QStringView text, double& value)
{
    // A plain number, as the cellar's own export writes it, read without the locale machinery: this
    // runs for every number of a large file. Anything else takes the slower, forgiving way below.
    if (!text.isEmpty() && text.size() < 40) {
        char ascii[40];
        // A leading '+' is sent to the slow path, since from_chars rejects it.
        bool plainAscii = text.front() != QLatin1Char('+');
        for (qsizetype i = 0; plainAscii && i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            // Spaces and control characters end the quick path, so padded text such as " 12" goes
            // the slow way.
            plainAscii = c > 32 && c < 127;
            ascii[i] = char(c);
        }
        if (plainAscii) {
            const auto [end, error] = std::from_chars(ascii, ascii + text.size(), value);
            if (error == std::errc() && end == ascii + text.size() && std::isfinite(value))
                return true;
        }
    }
    bool plain = false;
    value = text.toDouble(&plain);
    if (plain && std::isfinite(value))
        return true;
    QString t = text.trimmed().toString();
    // Spaces and no-break spaces used as thousands groups are dropped: "1 234.5" becomes "1234.5".
    t.remove(QChar(0x00A0)).remove(QLatin1Char(' '));
    bool ok = false;
    value = t.toDouble(&ok);
    if (ok && std::isfinite(value))
        return true;
    // A decimal comma, as European spreadsheets write it, with no point beside it.
    if (!t.contains(QLatin1Char('.')) && t.count(QLatin1Char(',')) == 1) {
        // For example, "3,75" becomes "3.75"; "1,234,5" has two commas and fails.
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        value = t.toDouble(&ok);
        return ok && std::isfinite(value);
    }
    return false;
}

bool CardValues::parseDate(QStringView text, QDate& day, QTime& time)
{
    const QStringView t = text.trimmed();
    // Gives -1 for a non-digit or a position past the end, which makes the QDate or QTime built
    // from it invalid.
    auto digits = [&t](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            if (i >= t.size() || !t[i].isDigit())
                return -1;
            v = v * 10 + t[i].digitValue();
        }
        return v;
    };
    // ISO, as the cellar writes it, read by hand: this runs for every date of a large file.
    if ((t.size() == 10 || t.size() == 16 || t.size() == 19) && t[4] == QLatin1Char('-') &&
        t[7] == QLatin1Char('-')) {
        day = QDate(digits(0, 4), digits(5, 2), digits(8, 2));
        time = QTime(0, 0);
        if (t.size() > 10) {
            if ((t[10] != QLatin1Char('T') && t[10] != QLatin1Char(' ')) || t[13] != QLatin1Char(':'))
                return false;
            if (t.size() == 19 && t[16] != QLatin1Char(':'))
                return false;
            time = QTime(digits(11, 2), digits(14, 2), t.size() == 19 ? digits(17, 2) : 0);
        }
        return day.isValid() && time.isValid();
    }
    // Day first with one- or two-digit day and month: "3/7/2024" is 3 July 2024, at midnight.
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})[./](\\d{1,2})[./](\\d{4})$"));
    const QRegularExpressionMatch m = dayFirst.match(t);
    if (!m.hasMatch())
        return false;
    day = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    time = QTime(0, 0);
    return day.isValid();
}

bool CardValues::fromText(const FieldDef& field, QStringView text, QVariant& value, QString& problemKey)
{
    value = QVariant();
    // A blank cell in any column but Text reads as a null value and succeeds.
    if (field.kind != FieldKind::Text && text.trimmed().isEmpty())
        return true;
    switch (field.kind) {
    case FieldKind::Text:
        // Only an exactly empty text is null; a text of blanks is kept as it is and checked
        // against the length.
        if (text.isEmpty())
            return true;
        // The length is counted in UTF-16 units of the untrimmed text.
        if (text.size() > field.length) {
            problemKey = QStringLiteral("[CSV_CELLA_LUNGA]");
            return false;
        }
        value = text.toString();
        return true;
    case FieldKind::Float: {
        double d = 0;
        if (!parseNumber(text, d)) {
            problemKey = QStringLiteral("[CSV_CELLA_NUMERO]");
            return false;
        }
        value = d;
        return true;
    }
    case FieldKind::DateTime: {
        QDate day;
        QTime time;
        if (!parseDate(text, day, time)) {
            problemKey = QStringLiteral("[CSV_CELLA_DATA]");
            return false;
        }
        value = Record::formatDayTime(day, time);
        return true;
    }
    case FieldKind::YesNo: {
        // Trimmed and lowercased first, so " YES " and "Sì" both read as 1.
        const QString t = text.trimmed().toString().toLower();
        static const QStringList yes = {
            QStringLiteral("1"),   QStringLiteral("x"),    QStringLiteral("true"), QStringLiteral("yes"),
            QStringLiteral("y"),   QStringLiteral("si"),   QStringLiteral("sì"),   QStringLiteral("ja"),
            QStringLiteral("oui"), QStringLiteral("vero"), QStringLiteral("wahr"), QStringLiteral("vrai")};
        static const QStringList no = {
            QStringLiteral("0"),     QStringLiteral("false"),  QStringLiteral("no"),
            QStringLiteral("n"),     QStringLiteral("nein"),   QStringLiteral("non"),
            QStringLiteral("falso"), QStringLiteral("falsch"), QStringLiteral("faux")};
        if (yes.contains(t))
            value = 1;
        else if (no.contains(t))
            value = 0;
        else {
            problemKey = QStringLiteral("[CSV_CELLA_SINO]");
            return false;
        }
        return true;
    }
    default:
        value = text.toString();
        return true;
    }
}

bool CardValues::same(const FieldDef& field, const QVariant& a, const QVariant& b)
{
    switch (field.kind) {
    case FieldKind::Text:
        return a.toString() == b.toString();
    case FieldKind::Float: {
        // An empty number counts as zero, as the cellar shows and computes it.
        const double x = a.toDouble(), y = b.toDouble();
        // Equal within 1e-12 of the larger magnitude: 0.1 + 0.2 against 0.3 is the same, 1 against
        // 1.001 is not. Two zeros match through x == y, where the tolerance is 0.
        return x == y || std::fabs(x - y) <= 1e-12 * std::fmax(std::fabs(x), std::fabs(y));
    }
    case FieldKind::YesNo:
        return a.toInt() == b.toInt();
    default:
        // A null a matches a null or empty-text b; otherwise both are compared as text, where a
        // null b reads as "".
        return a.isNull() ? b.isNull() || b.toString().isEmpty() : a.toString() == b.toString();
    }
}
