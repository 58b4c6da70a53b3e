#pragma once

#include <cstdint>

// Calendar date of a version-3 day number: day 1 is 1 January of year 1 in the proleptic
// Gregorian calendar (30 December 1899 is 693594, 1 January 2000 is 730120).
// A Julian day for QDate::fromJulianDay is dayNumber + 1721425.
struct VolgaDate
{
    static constexpr std::int64_t millisecondsPerDay = 86400000;

    int year = 1;
    int month = 1;
    int day = 1;

    static VolgaDate fromDayNumber(std::int64_t dayNumber);
    static std::int64_t toDayNumber(int year, int month, int day);
};
