#pragma once

#include <QDateTime>

// Where the cellar program asks for the time; tests put their own clock here.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // The system's clock.
    static const Clock& system();
};
