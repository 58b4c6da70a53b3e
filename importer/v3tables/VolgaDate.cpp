/*
 * Converts between day numbers and year-month-day with integer arithmetic over 400-year eras; the
 * two functions undo each other on the same shifted day count.
 */
#include "VolgaDate.h"

namespace {
// Day number of 1 January 1970, the origin of the civil-calendar arithmetic below.
constexpr std::int64_t unixEpochDayNumber = 719163;

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    // Rounds toward negative infinity, so floorDiv(-1, 400) is -1 where plain division gives 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
} // namespace

VolgaDate VolgaDate::fromDayNumber(std::int64_t dayNumber)
{
    // Civil-from-days over 400-year eras, valid for any day number.
    const std::int64_t z = dayNumber - unixEpochDayNumber + 719468;
    // Worked example: day number 719163 gives z 719468, era 4, year of era 369, day of year 306
    // and mp 10, which yields 1 January 1970.
    const std::int64_t era = floorDiv(z, 146097);
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    VolgaDate d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    return d;
}

std::int64_t VolgaDate::toDayNumber(int year, int month, int day)
{
    // January and February count as months of the previous year, so a leap day falls at the end of
    // the shifted year.
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? month - 3 : month + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + unixEpochDayNumber;
}
