/*
 * Classifies a card's drinking window against a day, measures how far through it that day is, and
 * ranks ready cards for drinking first. It also reads and writes the "drink from" days kept in the
 * Schede_bere side table. state underlies passed and drinkFirstKey, and drinkFirst orders only
 * what drinkFirstKey accepts. Reads return nothing without the side table, while storing creates
 * it first.
 */
#include "DrinkingWindow.h"

#include "Database.h"
#include "SideTables.h"

#include <QSqlQuery>
#include <algorithm>
#include <vector>

DrinkingWindow::State DrinkingWindow::state(const QDate& from, const QDate& until, const QDate& today)
{
    if (!from.isValid() && !until.isValid())
        return State::Unknown;
    // The young check comes before the past check, so with a reversed window (from after until) a
    // day before from is TooYoung.
    if (from.isValid() && today < from)
        return State::TooYoung;
    if (until.isValid() && today > until)
        return State::Past;
    return State::Ready;
}

double DrinkingWindow::passed(const QDate& from, const QDate& until, const QDate& today)
{
    switch (state(from, until, today)) {
    case State::TooYoung:
        return 0;
    case State::Past:
        return 1;
    case State::Unknown:
        return 0.5;
    case State::Ready:
        break;
    }
    if (!from.isValid() || !until.isValid())
        return 0.5;
    // Example: a 10-day window with today 5 days after from gives 5 / 10 = 0.5; from equal to
    // until has a span of 0 and counts as fully passed.
    const qint64 span = from.daysTo(until);
    return span <= 0 ? 1.0 : double(from.daysTo(today)) / double(span);
}

bool DrinkingWindow::drinkFirstKey(const Candidate& card, const QDate& today, double* first, double* second)
{
    if (card.bottles <= 0 || state(card.from, card.until, today) != State::Ready)
        return false;
    *first = -passed(card.from, card.until, today);
    *second = -card.bottles;
    return true;
}

QVector<DrinkingWindow::Candidate> DrinkingWindow::drinkFirst(QVector<Candidate> cards, const QDate& today)
{
    struct Ranked
    {
        double first, second;
        Candidate card;
    };
    std::vector<Ranked> ranked;
    ranked.reserve(size_t(cards.size()));
    for (const Candidate& c : std::as_const(cards)) {
        Ranked r{0, 0, c};
        if (drinkFirstKey(c, today, &r.first, &r.second))
            ranked.push_back(r);
    }
    // Both keys are negated, so ascending order puts the most passed window first and, on a tie,
    // the most bottles; stable_sort keeps the input order of full ties.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        return a.first != b.first ? a.first < b.first : a.second < b.second;
    });
    QVector<Candidate> out;
    out.reserve(int(ranked.size()));
    for (const Ranked& r : ranked)
        out << r.card;
    return out;
}

QHash<qint64, QDate> DrinkingWindow::loadFromDays(Database& db)
{
    QHash<qint64, QDate> days;
    if (!SideTables::exists(db, SideTables::drinkFrom()))
        return days;
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"ID_Scheda\", \"Bere_dal\" FROM \"Schede_bere\""));
    while (q.next()) {
        // Only the first 10 characters, the date part, are parsed; rows with an unparseable day
        // are skipped.
        const QDate d = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
        if (d.isValid())
            days.insert(q.value(0).toLongLong(), d);
    }
    return days;
}

QDate DrinkingWindow::fromDay(Database& db, qint64 cardId)
{
    if (!SideTables::exists(db, SideTables::drinkFrom()))
        return {};
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT \"Bere_dal\" FROM \"Schede_bere\" WHERE \"ID_Scheda\" = ?"), {cardId});
    return q.next() ? QDate::fromString(q.value(0).toString().left(10), Qt::ISODate) : QDate();
}

void DrinkingWindow::storeFromDay(Database& db, qint64 cardId, const QDate& day)
{
    SideTables::ensure(db);
    // Deleting first makes the insert a replacement, so a card keeps at most one row; with an
    // invalid day only the delete runs.
    db.exec(QStringLiteral("DELETE FROM \"Schede_bere\" WHERE \"ID_Scheda\" = ?"), {cardId});
    if (day.isValid())
        db.exec(QStringLiteral("INSERT INTO \"Schede_bere\" (\"ID_Scheda\", \"Bere_dal\") VALUES (?, ?)"),
                {cardId, day.toString(Qt::ISODate)});
}
