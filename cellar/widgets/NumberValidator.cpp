/*
 * Checks a number box's text on every key, going left to right. It rebuilds the text in C-locale
 * form (an optional '-', digits and a point) so it can be read as a double and compared with the
 * range.
 */
#include "NumberValidator.h"

NumberValidator::NumberValidator(double minimum, double maximum, int decimals, QObject* parent)
    : QValidator(parent), m_minimum(minimum), m_maximum(maximum), m_decimals(decimals)
{
}

QValidator::State NumberValidator::validate(QString& input, int&) const
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return Acceptable;
    // The locale's decimal point is used when it is one character, else '.'.
    const QChar point =
        locale().decimalPoint().size() == 1 ? locale().decimalPoint().at(0) : QLatin1Char('.');
    qsizetype i = 0;
    const bool negative = text.at(0) == QLatin1Char('-') || QString(text.at(0)) == locale().negativeSign();
    if (negative) {
        if (m_minimum >= 0)
            return Invalid;
        ++i;
    }
    QString plain = negative ? QStringLiteral("-") : QString();
    int digits = 0;
    int decimals = -1; // none seen yet
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Only ASCII digits are taken.
        if (c.isDigit() && c.unicode() < 128) {
            plain += c;
            ++digits;
            // With two decimals, "1.23" passes and "1.234" is refused at its third decimal.
            if (decimals >= 0 && ++decimals > m_decimals)
                return Invalid;
        } else if ((c == point || c == QLatin1Char('.')) && decimals < 0 && m_decimals > 0) {
            plain += QLatin1Char('.');
            decimals = 0;
        } else {
            return Invalid;
        }
    }
    // A lone "-" or "." may still become a number.
    if (digits == 0)
        return Intermediate;
    bool ok = false;
    const double value = QLocale::c().toDouble(plain, &ok);
    if (!ok)
        return Intermediate;
    // More digits only take a number further from zero: past an end on that side it never comes back.
    if (value > m_maximum)
        return value > 0 ? Invalid : Intermediate;
    if (value < m_minimum)
        return value < 0 ? Invalid : Intermediate;
    return Acceptable;
}
