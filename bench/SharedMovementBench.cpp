/*
 * Builds a scratch cellar, gives one card stock, then times MovementRace::run, where two programs
 * move bottles between two cards at once, and prints the race's problems and figures. The card and
 * movement counts come from the environment. Values that are missing, unreadable or not above zero
 * fall back to the defaults.
 */
#include "SharedMovementBench.h"

#include "BenchCards.h"
#include "CellarSchema.h"
#include "Database.h"
#include "MovementRace.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#ifndef MOVEMENT_RACE_HELPER
#define MOVEMENT_RACE_HELPER ""
#endif

namespace {
// Reads a positive integer from the environment variable, or returns the fallback when it is
// unset, not a number, zero or negative.
int fromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}
} // namespace

void runSharedMovementBench(std::ostream& out)
{
    const int cards = fromEnvironment("SORVENA_BENCH_SHARED_CARDS", 100000);
    const int moves = fromEnvironment("SORVENA_BENCH_SHARED_MOVES", 500);
    QTemporaryDir dir;
    const QString path = dir.filePath(CellarSchema::fileName());
    // At least two cards are written, as the race works on two card codes.
    writeBenchCards(path, std::max(cards, 2));
    const QString unloaded = QStringLiteral("8000000000000");
    const QString loaded = QStringLiteral("8000000000001");
    {
        Database db;
        db.setFileName(path);
        db.open();
        // Gives the unloaded card a stock of twice the movement count (1000 for 500 moves), so the
        // unloads of the two racing programs have bottles to draw on.
        db.exec(QStringLiteral("UPDATE Schede SET Quantita = ? WHERE Codice = ?"), {2.0 * moves, unloaded});
    }
    QElapsedTimer timer;
    timer.start();
    const MovementRace::Result r =
        MovementRace::run(QStringLiteral(MOVEMENT_RACE_HELPER), path, unloaded, loaded, moves);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    for (const QString& problem : r.problems)
        out << "# " << problem.toStdString() << "\n";
    out << "shared_cards: " << cards << "\n";
    out << "shared_movements: " << r.made << "\n";
    out << "shared_lost_updates: " << r.lost << "\n";
    out << "shared_stock_matches_journal: " << (r.stockMatchesJournal ? 1 : 0) << "\n";
    // The time per movement is the whole race's clock time shared over the movements made, so it
    // includes the programs' start-up; it is 0 when none was made.
    out << "shared_movement_ms: " << (r.made > 0 ? seconds * 1000.0 / r.made : 0.0) << std::endl;
}
