#pragma once

#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <string>

class TableWriter;
class TVolgaTable;

// How one version-3 value becomes the value of a cellar column.
class ImportConversion
{
public:
    enum Kind {
        Text,            // Western Windows text to Unicode; null gives the empty text
        Float,           // null gives 0
        SmallIntAsFloat, // the integer, as the same number in floating point; null gives 0
        Date,            // the same day at midnight; null gives a null column
        Incarta,         // true for exactly "S", otherwise false
    };

    // The value of field of the table's current record. A date outside the years 1 to 9999, which
    // the cellar cannot store, throws std::runtime_error.
    static QVariant convert(const TVolgaTable& table, std::size_t field, Kind kind);

    // The same value written straight to column of the writer's row, with no variant on the way;
    // scratch holds the converted text and must stay untouched until the row is posted (one per
    // column). Same failures as convert.
    static void write(const TVolgaTable& table, std::size_t field, Kind kind, TableWriter& target, int column,
                      std::string& scratch);

    // Year, month and day of a version-3 day number (day 1 = 1 January of year 1); false outside the
    // years 1 to 9999.
    static bool civilDay(std::int64_t day, int& year, int& month, int& dayOfMonth);
};
