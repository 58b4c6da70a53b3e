#pragma once

#include "CardMatcher.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>

class CsvFormat;
class CsvTable;

// What an import would do, row by row, before anything is written: each row of the file with the
// card values it gives, the card it matches, its action (New, Update, Unchanged, Skip, Error) and
// why, and the cells that cannot be stored. The user may change an action; the applier then writes
// exactly what the plan says.
class ImportPlan
{
public:
    enum class Action { New, Update, Unchanged, Skip, Error };
    struct CellProblem
    {
        int column;  // card column
        QString key; // bracketed key of the problem
    };
    struct Row
    {
        int line = 0;             // where the row starts in the file
        QVector<QVariant> values; // stored form, per card column; null where not given or empty
        QVector<CellProblem> problems;
        QVector<bool> changed; // per card column, for Update: differs from the card
        int card = CardMatcher::NoCard;
        Action computed = Action::New;
        Action action = Action::New;
        QString reasonKey;
        QString reasonArg;
    };
    struct Counts
    {
        int added = 0, updated = 0, unchanged = 0, skipped = 0, errors = 0;
    };

    // Called now and then with the rows done and the total; false stops the building.
    using Progress = std::function<bool(int done, int total)>;

    // The configuration's mark-up, given to new cards that do not bring their own.
    void setDefaultMarkup(double markup) { m_markup = markup; }
    // False when stopped through progress.
    bool build(const CsvTable& table, const CsvFormat& format, const CardMatcher& cards, CardMatcher::By by,
               const Progress& progress = {});

    const QVector<Row>& rows() const { return m_rows; }
    // A row's value for a card column, as the preview shows it. A row that only repeats its card
    // keeps no values of its own: its card's are the same.
    QVariant value(int row, int column) const;
    const QVector<bool>& given() const { return m_given; }
    bool holdsStock() const { return m_holdsStock; }
    const CardMatcher& cards() const { return *m_cards; }

    // Whether the user may give the row this action: back to its own, Skip, or New for a row that
    // matched a card (a second card for the same wine). A row in error can only be skipped.
    bool canSet(int row, Action action) const;
    bool setAction(int row, Action action);

    Counts counts() const;
    // Bottles the row adds to (positive) or takes from (negative) its card's stock.
    double stockChange(const Row& row) const;

    static QString actionKey(Action action);

private:
    void completeNew(Row& row) const;

    QVector<Row> m_rows;
    QVector<bool> m_given;
    bool m_holdsStock = true;
    double m_markup = 1.0;
    const CardMatcher* m_cards = nullptr;
};
