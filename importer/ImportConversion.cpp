/*
 * Turns a field of a version-3 table's current record into a cellar value, either as a QVariant
 * through convert or written straight to a TableWriter column through write. Both apply the same
 * null and type rules for each Kind and reject dates outside years 1 to 9999. convert reaches the
 * date through Qt's Julian days, and write uses civilDay's own calendar arithmetic.
 */
#include "ImportConversion.h"

#include "Cp1252.h"
#include "TVolgaTable.h"
#include "TableWriter.h"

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
    // Day 1 plus 1721425 gives Julian day 1721426, which QDate reads as 1 January of year 1.
    const QDate date = QDate::fromJulianDay(day + julianDayOfDayZero);
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        throw std::runtime_error("Date out of range in field " + table.fields().at(field).name() + ": day " +
                                 std::to_string(day));
    return date; // stored as that day at midnight
}
} // namespace

bool ImportConversion::civilDay(std::int64_t day, int& year, int& month, int& dayOfMonth)
{
    // Days from 1 March of year 0 of the proleptic Gregorian calendar, then eras of 400 years.
    const std::int64_t z = day + 305;
    // Each era is 146097 days, or 400 years; subtracting 146096 first makes the division round
    // down for days before 1 March of year 0.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March: 0..9 are March to December, and 10 and 11 are January and
    // February, which belong to the following year, hence the +1 on y.
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    if (y < 1 || y > 9999)
        return false;
    year = int(y);
    month = int(m);
    dayOfMonth = int(d);
    return true;
}

void ImportConversion::write(const TVolgaTable& table, std::size_t field, Kind kind, TableWriter& target,
                             int column, std::string& scratch)
{
    switch (kind) {
    case Text:
        // Null text is written as an empty text, not as a null column.
        if (table.isNull(field))
            target.setText(column, {});
        else {
            // The converted bytes stay in scratch, reused value after value; the writer is given
            // the text kept there.
            Cp1252::toUtf8(table.asString(field), scratch);
            target.setTextKept(column, scratch);
        }
        return;
    case Float:
        target.setDouble(column, table.isNull(field) ? 0.0 : table.asFloat(field));
        return;
    case SmallIntAsFloat:
        target.setDouble(column, table.isNull(field) ? 0.0 : static_cast<double>(table.asInteger(field)));
        return;
    case Date: {
        if (table.isNull(field)) {
            target.setNull(column);
            return;
        }
        const std::int64_t day = table.asDate(field);
        int y = 0, m = 0, d = 0;
        if (!civilDay(day, y, m, d))
            throw std::runtime_error("Date out of range in field " + table.fields().at(field).name() +
                                     ": day " + std::to_string(day));
        target.setDateTime(column, y, m, d);
        return;
    }
    case Incarta:
        // Stored as the integer 1 only for exactly "S"; "s", "SI" and null give 0.
        target.setInteger(column, !table.isNull(field) && table.asString(field) == "S" ? 1 : 0);
        return;
    }
}

QVariant ImportConversion::convert(const TVolgaTable& table, std::size_t field, Kind kind)
{
    switch (kind) {
    case Text:
        // Null gives an empty but non-null string.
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
    // Only reached for a value outside the listed kinds; it gives an invalid variant.
    return {};
}
