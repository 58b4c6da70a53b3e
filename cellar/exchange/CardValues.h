#pragma once

#include "FieldDef.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// Values of a card column as a spreadsheet holds them and as the cellar stores them: texts, numbers
// with a point (a decimal comma is read too), ISO dates, yes/no as 1/0.
class CardValues
{
public:
    // What the exporter writes for a stored value.
    static QString toText(const FieldDef& field, const QVariant& stored);

    // Reads a cell for the column into the stored form: a QString, a double, the stored date text
    // or 0/1; a null QVariant for an empty cell. On failure returns false with the bracketed key of
    // the problem.
    static bool fromText(const FieldDef& field, QStringView text, QVariant& value, QString& problemKey);

    // Equal as the cellar sees them: an empty text equals a missing one, an empty number equals zero,
    // numbers are equal within their last digits.
    static bool same(const FieldDef& field, const QVariant& a, const QVariant& b);

    static bool parseNumber(QStringView text, double& value);
    // ISO day or day and time, and the day written with dots (31.12.2024) or slashes day first.
    static bool parseDate(QStringView text, QDate& day, QTime& time);
};
