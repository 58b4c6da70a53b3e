#pragma once

#include "../../common/DecimalRounding.h"

// The number boxes of the movement window keep two decimals, rounded as everywhere else.
inline double roundToCents(double value)
{
    return roundHalfAway(value, 2);
}
