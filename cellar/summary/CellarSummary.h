#pragma once

#include "QuickFilter.h"

#include <QDate>
#include <QString>
#include <QVector>

class Database;

// What the start page tells about the cellar: bottles and their value at purchase price, how many
// wines each quick filter would list, and the last movements. No widgets; the figures come from one
// grouped statement over the cards, so a cellar of a hundred thousand cards costs one pass.
class CellarSummary
{
public:
    struct Movement
    {
        QString day; // as stored, "YYYY-MM-DDTHH:MM:SS"
        bool load = true;
        double bottles = 0; // always positive
        QString description;
        QString vintage;
    };

    qint64 cards = 0;
    double bottles = 0; // cards with bottles only: a negative stock is no bottle
    double value = 0;   // those bottles at purchase price
    qint64 ready = 0, pastDrinkBy = 0, belowReorder = 0, onWineList = 0, outOfStock = 0;
    QVector<Movement> lastMovements; // newest first

    // The count of one quick filter's cards.
    qint64 count(QuickFilter::Kind kind) const;

    static CellarSummary read(Database& db, const QDate& today, int movements = 5);
};
