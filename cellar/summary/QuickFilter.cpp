/*
 * Holds each quick filter's rule in two forms that must agree. accepts tests one loaded card
 * against the kind, today and the cards' "drink from" days. condition returns the same test as SQL
 * text plus its parameters, for CellarSummary's grouped count. Only Ready needs "drink from" days:
 * the first constructor reads them from the database, the second takes them ready made, and other
 * kinds keep an empty map.
 */
#include "QuickFilter.h"

#include "DrinkingWindow.h"
#include "Record.h"

namespace {
// A card with no stock counts as zero in every condition.
const QString kStock = QStringLiteral("COALESCE(s.\"Quantita\", 0)");
} // namespace

QuickFilter::QuickFilter(Kind kind, Database& db, const QDate& today) : m_kind(kind), m_today(today)
{
    // Only Ready looks at "drink from" days, so other kinds skip the read.
    if (kind == Kind::Ready)
        m_fromDays = DrinkingWindow::loadFromDays(db);
}

QuickFilter::QuickFilter(Kind kind, const QHash<qint64, QDate>& fromDays, const QDate& today)
    : m_kind(kind), m_today(today), m_fromDays(fromDays)
{
}

QList<QuickFilter::Kind> QuickFilter::kinds()
{
    // CellarSummary::read stores its counts in this order, so changing the order changes which
    // field each count lands in.
    return {Kind::Ready, Kind::PastDrinkBy, Kind::BelowReorder, Kind::OnWineList, Kind::OutOfStock};
}

QString QuickFilter::captionKey(Kind kind)
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("[FILTRO_RAPIDO_TUTTI]");
    case Kind::Ready:
        return QStringLiteral("[FILTRO_RAPIDO_PRONTI]");
    case Kind::PastDrinkBy:
        return QStringLiteral("[FILTRO_RAPIDO_SCADUTI]");
    case Kind::BelowReorder:
        return QStringLiteral("[FILTRO_RAPIDO_SOTTOSCORTA]");
    case Kind::OnWineList:
        return QStringLiteral("[FILTRO_RAPIDO_CARTA]");
    case Kind::OutOfStock:
        return QStringLiteral("[FILTRO_RAPIDO_ESAURITI]");
    }
    return {};
}

bool QuickFilter::accepts(const Record& card) const
{
    const double stock = card.asFloat(QStringLiteral("Quantita"));
    switch (m_kind) {
    case Kind::None:
        return true;
    case Kind::Ready: {
        // Empty or negative stock is never ready.
        if (stock <= 0)
            return false;
        const QDate until = card.isNull(QStringLiteral("Scadenza"))
                                ? QDate()
                                : card.asDateTime(QStringLiteral("Scadenza")).date();
        // A card with no stored day gets an invalid date, meaning its window has no start.
        const QDate from = m_fromDays.value(card.asInteger(QStringLiteral("ID")));
        // DrinkingWindow::state decides the case of a card with neither end; the SQL form below
        // leaves such a card out.
        return DrinkingWindow::state(from, until, m_today) == DrinkingWindow::State::Ready;
    }
    case Kind::PastDrinkBy:
        // Compared as dates, so a drink-by of 14 June at any hour is past on 15 June.
        return stock > 0 && !card.isNull(QStringLiteral("Scadenza")) &&
               card.asDateTime(QStringLiteral("Scadenza")).date() < m_today;
    case Kind::BelowReorder:
        // As the reorder list takes them.
        return stock < card.asFloat(QStringLiteral("Scorta"));
    case Kind::OnWineList:
        return card.asBool(QStringLiteral("Incarta"));
    case Kind::OutOfStock:
        return stock <= 0;
    }
    return true;
}

QString QuickFilter::condition(Kind kind, const QDate& today, bool withFromDays, QVariantList& values)
{
    // Stored days are "YYYY-MM-DDTHH:MM:SS" (a timestamp on a server): one before the bare day is an
    // earlier day, whatever its hour.
    const QString day = today.toString(Qt::ISODate);
    switch (kind) {
    case Kind::None:
        return QStringLiteral("1 = 1");
    case Kind::Ready: {
        // Each appended value answers the next '?' in the returned text, so values are appended in
        // the order the marks appear.
        values << day;
        const QString c = kStock + QStringLiteral(" > 0 AND (s.\"Scadenza\" IS NULL OR s.\"Scadenza\" >= ?)");
        // Without the side table, only the drink-by day can make a window, so a card with neither
        // end is not ready.
        if (!withFromDays)
            return c + QStringLiteral(" AND s.\"Scadenza\" IS NOT NULL");
        values << day;
        // The window must be open by today, and at least one of its two ends must be set.
        return c + QStringLiteral(" AND (b.\"Bere_dal\" IS NULL OR b.\"Bere_dal\" <= ?)"
                                  " AND (s.\"Scadenza\" IS NOT NULL OR b.\"Bere_dal\" IS NOT NULL)");
    }
    case Kind::PastDrinkBy:
        values << day;
        // As in accepts, a card without bottles is never past its drink-by day.
        return kStock + QStringLiteral(" > 0 AND s.\"Scadenza\" < ?");
    case Kind::BelowReorder:
        // A null reorder level counts as 0, so only a negative stock falls below it; stock -1 with
        // no level is listed.
        return kStock + QStringLiteral(" < COALESCE(s.\"Scorta\", 0)");
    case Kind::OnWineList:
        return QStringLiteral("s.\"Incarta\" = 1");
    case Kind::OutOfStock:
        return kStock + QStringLiteral(" <= 0");
    }
    // Only for values outside the enum; matches every card.
    return QStringLiteral("1 = 1");
}
