#pragma once

#include <QString>
#include <QStringList>

class Database;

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
    // The cellar is a cellar file's path, or serverPrefix() and a server's connection text.
    // programs: how many helpers race (the first card then needs programs x count bottles).
    static Result run(const QString& helperPath, const QString& cellarPath, const QString& unloadedCode,
                      const QString& loadedCode, int count, int programs = 2);

    static QString serverPrefix() { return QStringLiteral("server:"); }
    // Points db at the cellar, a file or a server as above.
    static void locate(Database& db, const QString& cellar);
};
