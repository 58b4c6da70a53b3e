#pragma once

#include "HeldOrder.h"

#include <QDate>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class CardGrid;
class CellarData;
class DataSet;
class FieldList;

// The order of the card window's list: by a column's title, by several columns (the sort dialog), or
// "drink first". The card the user stood on stays the current one, in its new place and in sight, and
// the header's sort mark shows the column the list is sorted by (none while it is drink first).
class CardOrder : public QObject
{
    Q_OBJECT
public:
    // guard runs a step and reports what fails in it (false when it failed).
    using Guard = std::function<bool(const std::function<void()>&)>;
    CardOrder(CellarData& data, CardGrid* grid, Guard guard, QObject* parent = nullptr);

    // A click on a column's title: by that column, then by description.
    void sortByTitle(const QString& field);
    void sortBy(const QStringList& terms);
    // The ready wines with bottles first, those with the most of their drinking window passed ahead,
    // then those with the most bottles left, as the ready-to-drink print ranks them; the other cards
    // follow by description. Off: by description.
    void setDrinkFirst(bool on);
    bool isDrinkFirst() const;
    // A card's drinking days changed: drink first ranks again.
    void daysChanged();
    void showMark();

    // Drink first on day today for a card set with fields, the "drink from" days by card ID.
    static HeldOrder::Rank drinkFirstRank(const FieldList& fields, QHash<qint64, QDate> fromDays,
                                          const QDate& today);

private:
    void keepingCurrent(const std::function<void(DataSet&)>& change);

    CellarData& m_data;
    CardGrid* m_grid;
    Guard m_guard;
    bool m_rankAgain = false;
};
