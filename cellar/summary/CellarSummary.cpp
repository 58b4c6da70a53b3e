/*
 * Reads the start page's figures in at most two statements. One pass over the cards gives the card
 * count, the bottles, their value and one count for each quick filter; an optional second query
 * gives the latest loads and unloads from the journal. The filter counts are built from
 * QuickFilter::condition, so they match the cards that filter shows. The result columns are read
 * back in the order QuickFilter::kinds() lists them.
 */
#include "CellarSummary.h"

#include "Database.h"
#include "SideTables.h"

#include <QSqlQuery>

qint64 CellarSummary::count(QuickFilter::Kind kind) const
{
    switch (kind) {
    case QuickFilter::Kind::None:
        // Kind None counts every card.
        return cards;
    case QuickFilter::Kind::Ready:
        return ready;
    case QuickFilter::Kind::PastDrinkBy:
        return pastDrinkBy;
    case QuickFilter::Kind::BelowReorder:
        return belowReorder;
    case QuickFilter::Kind::OnWineList:
        return onWineList;
    case QuickFilter::Kind::OutOfStock:
        return outOfStock;
    }
    // Reached only for a value outside the enum.
    return 0;
}

CellarSummary CellarSummary::read(Database& db, const QDate& today, int movements)
{
    // The side table is made by the first "drink from" day stored, never by a reading.
    const bool fromDays = SideTables::exists(db, SideTables::drinkFrom());
    // Each condition appends the values for its '?' marks. The conditions are appended to sql in
    // the same order, so the values line up with the marks in the statement.
    QVariantList values;
    QString sql =
        QStringLiteral("SELECT COUNT(*), "
                       "SUM(CASE WHEN COALESCE(s.\"Quantita\", 0) > 0 THEN s.\"Quantita\" ELSE 0 END), "
                       "SUM(CASE WHEN COALESCE(s.\"Quantita\", 0) > 0 THEN s.\"Quantita\" * "
                       "COALESCE(s.\"Prezzo_Acq\", 0) ELSE 0 END)");
    const QList<QuickFilter::Kind> kinds = QuickFilter::kinds();
    // One column per kind, from column 3 onward, in kinds() order.
    for (const QuickFilter::Kind kind : kinds)
        sql += QStringLiteral(", SUM(CASE WHEN %1 THEN 1 ELSE 0 END)")
                   .arg(QuickFilter::condition(kind, today, fromDays, values));
    sql += QStringLiteral(" FROM \"Schede\" s");
    // The conditions refer to "b" only when fromDays is true, so the join is added only then; a
    // card with no "drink from" day gets nulls in b.
    if (fromDays)
        sql += QStringLiteral(" LEFT JOIN \"Schede_bere\" b ON b.\"ID_Scheda\" = s.\"ID\"");

    CellarSummary summary;
    QSqlQuery q = db.exec(sql, values);
    // With no cards, COUNT gives 0 and the SUMs give null, which reads as 0.
    if (q.next()) {
        summary.cards = q.value(0).toLongLong();
        summary.bottles = q.value(1).toDouble();
        summary.value = q.value(2).toDouble();
        // The fields must be listed in kinds() order: Ready, PastDrinkBy, BelowReorder,
        // OnWineList, OutOfStock. Column 3 + i goes to counts[i].
        qint64* counts[] = {&summary.ready, &summary.pastDrinkBy, &summary.belowReorder, &summary.onWineList,
                            &summary.outOfStock};
        for (int i = 0; i < kinds.size(); ++i)
            *counts[i] = q.value(3 + i).toLongLong();
    }
    // Zero or fewer movements skips the journal query and leaves lastMovements empty.
    if (movements > 0) {
        // Only causes 'C' and 'S' are movements; ID descending puts the newest first, and the
        // LIMIT keeps the requested number.
        QSqlQuery m =
            db.exec(QStringLiteral("SELECT \"Data\", \"Causale\", \"Quantita\", \"Descrizione\", \"Anno\" "
                                   "FROM \"Giornale\" WHERE \"Causale\" IN ('C', 'S') "
                                   "ORDER BY \"ID\" DESC LIMIT ?"),
                    {movements});
        while (m.next()) {
            Movement row;
            row.day = m.value(0).toString();
            // 'C' is a load, and the only other cause read here, 'S', is an unload.
            row.load = m.value(1).toString() == QLatin1String("C");
            // Unloads are stored as negative quantities and the size is kept, so -2 reads as 2
            // bottles.
            row.bottles = qAbs(m.value(2).toDouble());
            row.description = m.value(3).toString();
            row.vintage = m.value(4).toString();
            summary.lastMovements << row;
        }
    }
    return summary;
}
