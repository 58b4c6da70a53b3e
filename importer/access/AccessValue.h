#pragma once

#include <cstdint>
#include <string>

// One value of an Access row, decoded from the file's own bytes (never from the library's locale
// dependent strings).
struct AccessValue
{
    enum class Kind { Null, Integer, Real, Text, Date, Binary };

    struct Moment
    {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    };

    Kind kind = Kind::Null;
    std::int64_t integer = 0; // Yes/No (0 or 1), Byte, Integer, Long
    double real = 0;          // Single, Double, Currency; for a date its day number
    std::string text;         // Text and Memo in UTF-8; Binary as stored
    Moment moment;            // a Date inside the years 1 to 9999
    bool momentValid = false; // false for a Date outside those years
};
