#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>

class Database;

// What went out of the cellar and what came in over a span of days, per month, quarter or year and
// split by reason, type, region, producer or supplier. Straight from the journal: a reversal, being a
// row of the same cause with the opposite quantity, nets its movement away, so the totals always
// equal the journal's sums over the same days. Bottles out are the unloads' quantities, valued at the
// sale price they were recorded with; bottles in are the loads', valued at their purchase price.
class Statistics
{
public:
    enum class Period { Whole, Month, Quarter, Year };
    enum class Split { None, Reason, Type, Region, Producer, Supplier };

    struct Line
    {
        QString period; // "2026-05", "2026-Q2", "2026", or empty for the whole span
        QString group;  // the reason's key or the card's value; empty when there is none
        double bottlesOut = 0, valueOut = 0, bottlesIn = 0, valueIn = 0;
    };

    // Lines in period order, then group order. Days are inclusive; an invalid day leaves that end open.
    static QVector<Line> compute(Database& db, const QDate& from, const QDate& to, Period period,
                                 Split split);
    static Line total(const QVector<Line>& lines);

    // The words of sorvena-tool's --by, and back.
    static bool periodFromName(const QString& name, Period& period);
    static bool splitFromName(const QString& name, Split& split);
};
