#pragma once

#include <QDate>
#include <QHash>
#include <QVector>

class Database;

// When a wine is worth opening: from its "drink from" day (kept beside the card, keyed by its ID)
// to its drink-by day (the card's own limit date). Days are whole calendar days, compared as days, so
// the state of a card never depends on the hour or the time zone it is asked in.
class DrinkingWindow
{
public:
    enum class State { Unknown, TooYoung, Ready, Past };

    // Either end may be missing: no "from" means ready until the drink-by day, no drink-by ready from
    // "from" on; with neither the state is unknown. Both ends are inclusive.
    static State state(const QDate& from, const QDate& until, const QDate& today);

    // How much of the window has passed on that day, 0 at its first day, 1 at its last; a window
    // without both ends counts as fully open (0.5), one not yet begun 0, one over 1.
    static double passed(const QDate& from, const QDate& until, const QDate& today);

    struct Candidate
    {
        qint64 cardId = 0;
        QDate from, until;
        double bottles = 0;
    };
    // "Drink first": the ready cards with bottles, the most of their window passed first, then the
    // most bottles left; cards not ready are left out.
    static QVector<Candidate> drinkFirst(QVector<Candidate> cards, const QDate& today);
    // A card's place in that order as two keys, the lower first (first, then second); false for a card
    // that has no place in it (not ready, or no bottles).
    static bool drinkFirstKey(const Candidate& card, const QDate& today, double* first, double* second);

    // The "drink from" days of the cellar, by card ID (none when the side table is missing).
    static QHash<qint64, QDate> loadFromDays(Database& db);
    // One card's "drink from" day, invalid when it has none.
    static QDate fromDay(Database& db, qint64 cardId);
    // Stores (or, with an invalid day, removes) one card's "drink from" day; makes the side table.
    static void storeFromDay(Database& db, qint64 cardId, const QDate& day);
};
