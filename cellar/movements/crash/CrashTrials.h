#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Proves that a movement is all or nothing when the program dies at any moment: a helper process
// makes random loads and unloads on a cellar in a temporary folder and is killed with SIGKILL at a
// random moment; after each kill the file must pass the engine's integrity check and every card's
// stock must equal its starting stock plus the sum of its journal quantities.
class CrashTrials
{
public:
    struct Result
    {
        int trials = 0;
        int inconsistent = 0;
        qint64 movements = 0; // journal rows at the end: the helper really moved bottles
        QStringList problems; // the first few, for a readable failure
    };

    // helperPath: the movement_crash_helper program. Kills come 0 to maxDelayMs after the helper
    // says it is ready.
    static Result run(const QString& helperPath, int kills, int cards, quint32 seed, int maxDelayMs = 40);

    // The check alone, on a cellar and the stock its cards started with (by code).
    static QStringList check(const QString& databasePath, const QHash<QString, double>& startingStock);
};
