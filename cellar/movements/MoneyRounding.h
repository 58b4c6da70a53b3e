#pragma once

#include <cmath>

// The number boxes of the movement window keep two decimals. Values such as 2.675 are not exact in
// binary and sit a hair below the half; they are rounded as the decimal number the user sees.
inline double roundToCents(double value)
{
    const double scaled = value * 100.0;
    const double whole = std::trunc(scaled);
    const double rest = std::fabs(scaled - whole);
    const double tolerance = 1e-9 * std::fmax(1.0, std::fabs(scaled));
    double cents = std::round(scaled);
    if (std::fabs(rest - 0.5) <= tolerance)
        cents = whole + (scaled < 0 ? -1.0 : 1.0);
    // No negative zero: a box holding -0 would not read as empty.
    return cents == 0.0 ? 0.0 : cents / 100.0;
}
