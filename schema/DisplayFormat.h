#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

// The number formats of the cellar's fields: "#" shows a whole number and nothing for zero;
// "0.00;;#" shows two decimals, a minus sign when negative, and nothing for zero; "0.####;;#" shows
// the decimals a value has, up to four, and nothing for zero.
class DisplayFormat
{
public:
    static QString format(double value, const QString& pattern, const QLocale& locale = QLocale());
    // Formats a stored value for display: numbers by pattern, dates as the locale's short date.
    static QString display(const QVariant& value, int kind, const QString& pattern,
                           const QLocale& locale = QLocale());
    // The locale's short date format with four year digits.
    static QString shortDateFormat(const QLocale& locale = QLocale());
};
