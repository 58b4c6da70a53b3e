#pragma once

#include <QLocale>
#include <QValidator>

// What a number box takes, key by key: digits, one decimal separator (the locale's, or a point, which
// the keypad gives) with at most the given decimals, a leading minus only when the range goes below
// zero, and nothing past the range's ends. An empty box is fine: it clears the field.
class NumberValidator : public QValidator
{
public:
    NumberValidator(double minimum, double maximum, int decimals, QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;

    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    int decimals() const { return m_decimals; }

private:
    double m_minimum;
    double m_maximum;
    int m_decimals;
};
