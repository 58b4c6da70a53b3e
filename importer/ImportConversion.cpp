#include "ImportConversion.h"

#include "Cp1252.h"
#include "TVolgaTable.h"

#include <QDate>

#include <stdexcept>

namespace {
// Julian day of the day before 1 January of year 1 in the proleptic Gregorian calendar.
constexpr qint64 julianDayOfDayZero = 1721425;

QVariant dateOf(const TVolgaTable& table, std::size_t field)
{
    if (table.isNull(field))
        return QVariant();
    // Straight from the day number: no detour through a date text, which with a two-digit year
    // would move the day into another century.
    const qint64 day = table.asDate(field);
    const QDate date = QDate::fromJulianDay(day + julianDayOfDayZero);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw std::runtime_error("Date out of range in field " + table.fields().at(field).name() + ": day " +
                                 std::to_string(day));
    return date; // stored as that day at midnight
}
} // namespace

QVariant ImportConversion::convert(const TVolgaTable& table, std::size_t field, Kind kind)
{
    switch (kind) {
    case Text:
        return table.isNull(field) ? QStringLiteral("") : Cp1252::toUnicode(table.asString(field));
    case Float:
        return table.isNull(field) ? 0.0 : table.asFloat(field);
    case SmallIntAsFloat:
        return table.isNull(field) ? 0.0 : static_cast<double>(table.asInteger(field));
    case Date:
        return dateOf(table, field);
    case Incarta:
        return !table.isNull(field) && table.asString(field) == "S";
    }
    return {};
}
