#pragma once

#include "Housekeeping.h"

#include <QString>
#include <functional>

// The one message the user sees for a problem with the cellar's files: which file, what is wrong in
// plain words and what to do (both from the language file), then the system's own words for support.
class CellarProblemText
{
public:
    using Translate = std::function<QString(const QString&)>;

    // The key whose entry says what is wrong and what to do; without a backup copy the words promise
    // none.
    static QString key(Housekeeping::Problem problem, bool noBackup = false);
    static QString text(const Housekeeping::Report& report, const Translate& traduci);
};
