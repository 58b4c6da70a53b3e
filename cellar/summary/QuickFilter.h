#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantList>

class Database;
class Record;

// The card lists a user asks for most: ready to drink, past the drink-by day, below the reorder
// level, on the wine list, out of stock. One rule, spoken twice: as a test of a held card for the card
// window's filter, and as an SQL condition for the start page's counts, so a count and the cards its
// link shows are always the same cards.
class QuickFilter
{
public:
    enum class Kind { None, Ready, PastDrinkBy, BelowReorder, OnWineList, OutOfStock };

    QuickFilter() = default;
    // Reads the cellar's "drink from" days when the kind needs them.
    QuickFilter(Kind kind, Database& db, const QDate& today);
    // For a given set of "drink from" days, by card ID.
    QuickFilter(Kind kind, const QHash<qint64, QDate>& fromDays, const QDate& today);

    Kind kind() const { return m_kind; }
    bool isActive() const { return m_kind != Kind::None; }
    bool accepts(const Record& card) const;

    // Every kind but None, in the order the windows offer them.
    static QList<Kind> kinds();
    // The caption's key in the language files.
    static QString captionKey(Kind kind);
    // The condition over the card table as "s" and the "drink from" table as "b" (left-joined; when
    // withFromDays is false there is no "b"), with its values appended to values.
    static QString condition(Kind kind, const QDate& today, bool withFromDays, QVariantList& values);

private:
    Kind m_kind = Kind::None;
    QDate m_today;
    QHash<qint64, QDate> m_fromDays;
};
