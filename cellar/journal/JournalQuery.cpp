/*
 * Builds one SELECT over the journal from a Filter, adding a WHERE clause and a bound value for
 * each field that is set, and joins the Giornale_note side row when that table exists. Without the
 * side table the side columns read as NULL, and a filter on card ID or reason returns no rows at
 * all.
 */
#include "JournalQuery.h"

#include "Database.h"
#include "SideTables.h"

#include <QSqlQuery>
#include <QStringList>

namespace {
QString day(const QDate& d)
{
    // Dates are compared as text against stored values of the form YYYY-MM-DDThh:mm:ss, so
    // midnight marks the start of a day.
    return d.toString(Qt::ISODate) + QStringLiteral("T00:00:00");
}
} // namespace

QVector<JournalQuery::Row> JournalQuery::read(Database& db, const Filter& filter, int limit, bool* more)
{
    const bool side = SideTables::exists(db, SideTables::notes());
    QStringList where;
    QVariantList values;
    // A code takes precedence: the card ID filter applies only when the code is empty.
    if (!filter.code.isEmpty()) {
        where << QStringLiteral("g.\"Codice\" = ?");
        values << filter.code;
    } else if (filter.cardId) {
        if (!side)
            return {};
        where << QStringLiteral("n.\"ID_Scheda\" = ?");
        values << filter.cardId;
    }
    if (filter.from.isValid()) {
        where << QStringLiteral("g.\"Data\" >= ?");
        values << day(filter.from);
    }
    if (filter.to.isValid()) {
        where << QStringLiteral("g.\"Data\" < ?");
        // Comparing below midnight of the following day keeps the whole last day inclusive,
        // whatever the time on its rows.
        values << day(filter.to.addDays(1));
    }
    if (!filter.cause.isEmpty()) {
        where << QStringLiteral("g.\"Causale\" = ?");
        values << filter.cause;
    }
    if (!filter.reason.isEmpty()) {
        if (!side)
            return {};
        where << QStringLiteral("n.\"Motivo\" = ?");
        values << filter.reason;
    }
    // The subquery finds the side row whose Storno names this row, that is, the row undoing it.
    const QString sideColumns =
        side ? QStringLiteral(
                   "n.\"Motivo\", n.\"Nota\", n.\"Storno\", "
                   "(SELECT r.\"ID_Giornale\" FROM \"Giornale_note\" r WHERE r.\"Storno\" = g.\"ID\")")
             : QStringLiteral("NULL, NULL, NULL, NULL");
    const QString join =
        side ? QStringLiteral(" LEFT JOIN \"Giornale_note\" n ON n.\"ID_Giornale\" = g.\"ID\"") : QString();
    const QString sql =
        QStringLiteral("SELECT g.\"ID\", g.\"Data\", g.\"Causale\", g.\"Codice\", g.\"Descrizione\", "
                       "g.\"Anno\", g.\"Quantita\", g.\"Prezzo_acq\", g.\"Prezzo_ven\", ") +
        sideColumns + QStringLiteral(" FROM \"Giornale\" g") + join +
        (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "))) +
        QStringLiteral(" ORDER BY g.\"ID\" DESC LIMIT ?");
    // One row beyond limit is requested only to learn whether more exist; with limit 1000, a
    // 1001st row sets more and is dropped.
    values << limit + 1;
    QSqlQuery q = db.exec(sql, values);
    QVector<Row> rows;
    bool over = false;
    while (q.next()) {
        if (rows.size() == limit) {
            over = true;
            break;
        }
        Row r;
        r.id = q.value(0).toLongLong();
        r.day = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
        r.cause = q.value(2).toString();
        r.code = q.value(3).toString();
        r.description = q.value(4).toString();
        r.vintage = q.value(5).toString();
        r.quantity = q.value(6).toDouble();
        r.purchase = q.value(7).toDouble();
        r.sale = q.value(8).toDouble();
        r.reason = q.value(9).toString();
        r.note = q.value(10).toString();
        r.reverses = q.value(11).toLongLong();
        r.reversedBy = q.value(12).toLongLong();
        rows << r;
    }
    if (more)
        *more = over;
    return rows;
}
