/*
 * Turns stored field values into display text. display picks a path by field kind: numbers go to
 * format, date-times go through shortDateFormat. format handles its three known patterns by
 * rounding half away from zero, and falls back to 15 significant digits.
 */
#include "DisplayFormat.h"

#include "FieldDef.h"
#include "Record.h"

#include "../common/DecimalRounding.h"

#include <cmath>

// The locale's short date, but always with four year digits: a cellar holds vintages a century apart.
QString DisplayFormat::shortDateFormat(const QLocale& locale)
{
    QString f = locale.dateFormat(QLocale::ShortFormat);
    // A format that only has a two-digit year, such as "dd/MM/yy", becomes "dd/MM/yyyy".
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

QString DisplayFormat::format(double value, const QString& pattern, const QLocale& locale)
{
    if (pattern.isEmpty())
        return locale.toString(value, 'g', 15);
    // A pattern never shows group separators; only the empty pattern keeps the locale's grouping.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    if (pattern == QLatin1String("#")) {
        // Zero is judged after rounding: 0.4 rounds to 0 and shows nothing, while -0.5 rounds to
        // -1.
        const double r = roundHalfAway(value, 0);
        if (r == 0.0)
            return QString();
        return plain.toString(r, 'f', 0);
    }
    if (pattern == QLatin1String("0.00;;#")) {
        if (value == 0.0)
            return QString();
        // Only an exact zero is blank here: 0.004 rounds to 0 and shows "0.00".
        const double r = roundHalfAway(value, 2);
        if (r == 0.0)
            return plain.toString(0.0, 'f', 2); // a tiny non-zero value still shows its digits
        return plain.toString(r, 'f', 2);
    }
    if (pattern == QLatin1String("0.####;;#")) {
        // A multiplier such as the mark-up: the decimals it has, up to four.
        const double r = roundHalfAway(value, 4);
        if (r == 0.0)
            return QString();
        QString s = plain.toString(r, 'f', 4);
        const QString point = plain.decimalPoint();
        // Trailing zeros go, then a bare point: 2.5 gives "2.5000", then "2.5"; 2.0 gives
        // "2.0000", then "2".
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(point))
            s.chop(point.size());
        return s;
    }
    return plain.toString(value, 'g', 15);
}

QString DisplayFormat::display(const QVariant& value, int kind, const QString& pattern, const QLocale& locale)
{
    if (value.isNull())
        return QString();
    switch (static_cast<FieldKind>(kind)) {
    case FieldKind::Float:
        return format(value.toDouble(), pattern, locale);
    case FieldKind::DateTime: {
        // Shown as stored, whatever the time zone makes of that wall-clock time.
        QDate day;
        QTime time;
        if (!Record::splitDateTime(value.toString(), &day, &time))
            return value.toString();
        // Midnight means there is no time part, so only the date is shown.
        if (time == QTime(0, 0))
            return locale.toString(day, shortDateFormat(locale));
        return locale.toString(day, shortDateFormat(locale)) + QLatin1Char(' ') +
               locale.toString(time, QStringLiteral("HH:mm"));
    }
    case FieldKind::YesNo:
        return QString();
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::Integer:
        // Without a pattern, integers are plain digits with no locale grouping.
        return pattern.isEmpty() ? QString::number(value.toLongLong())
                                 : format(value.toDouble(), pattern, locale);
    case FieldKind::Text:
        break;
    }
    return value.toString();
}
