#pragma once

#include <QString>
#include <QStringList>

// Two programs moving bottles on one cellar at the same time, as two workstations on a shared
// folder would: two helper processes, started together, each make `count` one-bottle unloads of
// one card and `count` one-bottle loads of another through the program's own movement code.
// Afterwards every bottle must be accounted for.
class MovementRace
{
public:
    struct Result
    {
        int made = 0;                     // movements the helpers report as made
        double lost = 0;                  // bottles the two cards are off from their start plus what was made
        bool stockMatchesJournal = false; // both cards' stock equals their start plus their journal sum
        QStringList problems;             // helpers that failed, movements refused or in error
    };

    // helperPath: the movement_race_helper program; the cellar must hold both codes, the first
    // with at least 2 x count bottles.
    static Result run(const QString& helperPath, const QString& cellarPath, const QString& unloadedCode,
                      const QString& loadedCode, int count);
};
