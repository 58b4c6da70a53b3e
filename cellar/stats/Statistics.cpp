/*
 * Turns the movement journal into per-period, per-group sums of bottles and value going out and
 * coming in. compute builds one grouped SQL query: a period key cut from the text of each row's
 * date, a group key taken from the notes side table or a joined card, and conditional sums per
 * cause. It then folds together rows whose keys read the same and drops rows with no sums. total
 * adds lines up, and the two name lookups map words onto the enums by position.
 */
#include "Statistics.h"

#include "Database.h"
#include "SideTables.h"

#include <QSqlQuery>

namespace {

// Gives an SQL expression over the row's date text. For a date beginning "2026-05", Month yields
// "2026-05" and Year "2026"; Quarter yields "2026-Q" followed by (5 + 2) / 3 = 2 in integer
// division.
QString periodExpression(Statistics::Period period)
{
    switch (period) {
    case Statistics::Period::Whole:
        return QStringLiteral("''");
    case Statistics::Period::Month:
        return QStringLiteral("substr(g.\"Data\", 1, 7)");
    case Statistics::Period::Quarter:
        return QStringLiteral(
            "substr(g.\"Data\", 1, 4) || '-Q' || ((CAST(substr(g.\"Data\", 6, 2) AS INTEGER) + 2) / 3)");
    case Statistics::Period::Year:
        return QStringLiteral("substr(g.\"Data\", 1, 4)");
    }
    // Reached only for a value outside the enum, which then groups everything as one span.
    return QStringLiteral("''");
}

// The card column that a split groups by; None and Reason have no column, and compute takes the
// empty result as meaning there is no card join.
QString cardColumn(Statistics::Split split)
{
    switch (split) {
    case Statistics::Split::Type:
        return QStringLiteral("Tipologia");
    case Statistics::Split::Region:
        return QStringLiteral("Regione");
    case Statistics::Split::Producer:
        return QStringLiteral("Produttore");
    case Statistics::Split::Supplier:
        return QStringLiteral("Fornitore");
    default:
        return {};
    }
}

} // namespace

QVector<Statistics::Line> Statistics::compute(Database& db, const QDate& from, const QDate& to, Period period,
                                              Split split)
{
    // Whether the notes side table exists decides both whether reasons can be grouped at all and
    // whether the card recorded with a movement can be used.
    const bool side = SideTables::exists(db, SideTables::notes());
    QString group = QStringLiteral("''");
    QString joins;
    // Without the side table, a reason split falls through both branches and every row lands in
    // one empty group.
    if (split == Split::Reason && side) {
        group = QStringLiteral("n.\"Motivo\"");
        joins = QStringLiteral(" LEFT JOIN \"Giornale_note\" n ON n.\"ID_Giornale\" = g.\"ID\"");
    } else if (!cardColumn(split).isEmpty()) {
        // The card the movement was recorded against, else the first card with the row's code.
        const QString card =
            side ? QStringLiteral("COALESCE(n.\"ID_Scheda\", (SELECT MIN(c.\"ID\") FROM \"Schede\" c WHERE "
                                  "c.\"Codice\" = g.\"Codice\"))")
                 : QStringLiteral(
                       "(SELECT MIN(c.\"ID\") FROM \"Schede\" c WHERE c.\"Codice\" = g.\"Codice\")");
        if (side)
            joins = QStringLiteral(" LEFT JOIN \"Giornale_note\" n ON n.\"ID_Giornale\" = g.\"ID\"");
        // Appended after the notes join, because the card expression may read n.
        joins += QStringLiteral(" LEFT JOIN \"Schede\" s ON s.\"ID\" = ") + card;
        group = QStringLiteral("s.\"%1\"").arg(cardColumn(split));
    }
    // Rows of any other cause fall in no sum (their group's sums stay NULL and the line is dropped):
    // no filter of its own, as every test costs its share of a scan of the whole journal.
    QString where = QStringLiteral(" WHERE 1 = 1");
    QVariantList values;
    if (from.isValid()) {
        where += QStringLiteral(" AND g.\"Data\" >= ?");
        // Dates are compared as text, so the bound is written in the same ISO form with a time;
        // the from day counts from its midnight.
        values << from.toString(Qt::ISODate) + QStringLiteral("T00:00:00");
    }
    if (to.isValid()) {
        where += QStringLiteral(" AND g.\"Data\" < ?");
        // The end bound is the next day's midnight and is exclusive, so all of the to day counts:
        // a to day of 2026-05-31 becomes < 2026-06-01T00:00:00.
        values << to.addDays(1).toString(Qt::ISODate) + QStringLiteral("T00:00:00");
    }
    // Plain sums without a default: a NULL price gives a NULL product, which a sum leaves out, and a
    // sum of nothing is NULL, read as 0.
    const QString sql = QStringLiteral("SELECT %1 AS p, %2 AS k, "
                                       "SUM(CASE WHEN g.\"Causale\" = 'S' THEN -g.\"Quantita\" END), "
                                       "SUM(CASE WHEN g.\"Causale\" = 'S' THEN -g.\"Quantita\" * "
                                       "g.\"Prezzo_ven\" END), "
                                       "SUM(CASE WHEN g.\"Causale\" = 'C' THEN g.\"Quantita\" END), "
                                       "SUM(CASE WHEN g.\"Causale\" = 'C' THEN g.\"Quantita\" * "
                                       "g.\"Prezzo_acq\" END) "
                                       "FROM \"Giornale\" g")
                            .arg(periodExpression(period), group) +
                        joins + where + QStringLiteral(" GROUP BY p, k ORDER BY p, k");
    // The bound values follow the order of the placeholders, from before to.
    QSqlQuery q = db.exec(sql, values);
    QVector<Line> lines;
    while (q.next()) {
        // Columns 2 to 5 are the four conditional sums; all four NULL means the group had no load
        // or unload row.
        if (q.isNull(2) && q.isNull(3) && q.isNull(4) && q.isNull(5))
            continue; // only rows of other causes
        Line line;
        line.period = q.value(0).toString();
        line.group = q.value(1).toString();
        line.bottlesOut = q.value(2).toDouble();
        line.valueOut = q.value(3).toDouble();
        line.bottlesIn = q.value(4).toDouble();
        line.valueIn = q.value(5).toDouble();
        // A missing value and an empty one are the same group; the order puts them side by side.
        if (!lines.isEmpty() && lines.last().period == line.period && lines.last().group == line.group) {
            Line& same = lines.last();
            same.bottlesOut += line.bottlesOut;
            same.valueOut += line.valueOut;
            same.bottlesIn += line.bottlesIn;
            same.valueIn += line.valueIn;
            continue;
        }
        lines << line;
    }
    return lines;
}

// The period and group of the result stay empty; only the four figures are added.
Statistics::Line Statistics::total(const QVector<Line>& lines)
{
    Line sum;
    for (const Line& l : lines) {
        sum.bottlesOut += l.bottlesOut;
        sum.valueOut += l.valueOut;
        sum.bottlesIn += l.bottlesIn;
        sum.valueIn += l.valueIn;
    }
    return sum;
}

bool Statistics::periodFromName(const QString& name, Period& period)
{
    static const QStringList names{QStringLiteral("whole"), QStringLiteral("month"),
                                   QStringLiteral("quarter"), QStringLiteral("year")};
    // The match ignores case, and a word's place in the list is the enumerator's value, so the
    // list must keep the enum's declared order.
    const int at = int(names.indexOf(name.toLower()));
    // An unknown name leaves period untouched.
    if (at < 0)
        return false;
    period = Period(at);
    return true;
}

bool Statistics::splitFromName(const QString& name, Split& split)
{
    static const QStringList names{QStringLiteral("none"),     QStringLiteral("reason"),
                                   QStringLiteral("type"),     QStringLiteral("region"),
                                   QStringLiteral("producer"), QStringLiteral("supplier")};
    // Same scheme as periodFromName, with the list in the order of Split's enumerators.
    const int at = int(names.indexOf(name.toLower()));
    if (at < 0)
        return false;
    split = Split(at);
    return true;
}
