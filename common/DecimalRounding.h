#pragma once

#include <cmath>

// The one rounding of amounts in the programs, for what is shown, stored and printed: halves go away
// from zero, judged on the decimal number the user sees. Values such as 1.005 or 2.675 are not exact in
// binary and sit a hair below the half; they still round up (1.01, 2.68), as they would on paper.
inline double roundHalfAway(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    const double whole = std::trunc(scaled);
    const double rest = std::fabs(scaled - whole);
    const double tolerance = 1e-9 * std::fmax(1.0, std::fabs(scaled));
    double rounded = std::round(scaled);
    if (std::fabs(rest - 0.5) <= tolerance)
        rounded = whole + (scaled < 0 ? -1.0 : 1.0);
    // No negative zero: a box holding -0 would not read as empty.
    return rounded == 0.0 ? 0.0 : rounded / scale;
}
