#pragma once

#include <QString>

// Where a caption's accelerator letter stands: the letter after a single '&' ("&&" is a plain '&'),
// -1 when the caption has none. Shared by the cellar's windows, the report designer and the tests
// that walk them, so all three read a caption alike.
inline int acceleratorAt(const QString& caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return i + 1;
    }
    return -1;
}
