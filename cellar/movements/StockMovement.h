#pragma once

#include "MovementNote.h"

#include <QString>
#include <functional>

class CellarData;

// One load or unload against the card under the card table's cursor: a journal row and the card's
// stock, last-load date and prices, stored together in one transaction. No widgets, so that the
// movement window, the tests and the crash harness run the very same steps.
//
// The cellar may be written by another program at the same time, so the stock is never written
// back from what this program holds: the card's stock changes by the quantity in one statement
// that also refuses an unload of more than the stock stored at that moment.
class StockMovement
{
public:
    enum class Kind { Load, Unload };
    enum class Outcome {
        Done,
        NotEnoughStock, // an unload of more bottles than the card holds now (see storedStock)
        NoQuantity,     // zero or a negative quantity
        CardGone,       // another program deleted the card
    };

    // What the window's three number boxes hold, two decimals each.
    struct Boxes
    {
        double prAcq = 0;
        double prVen = 0;
        double quant = 0;
    };

    explicit StockMovement(CellarData& data);

    // The sale price rule: an empty sale price becomes purchase price x the card's mark-up, in cents.
    // Changes boxes.prVen so that the window can show what was written.
    void applySalePriceRule(Boxes& boxes) const;

    // Makes the movement on the current card. Anything but Done writes nothing. After Done,
    // NotEnoughStock and CardGone the card table holds the card as stored now. A failure of the
    // database throws DataSetError with nothing written and both data sets holding the stored rows
    // again, the card table still on the same card.
    Outcome make(Kind kind, Boxes& boxes);
    // The same, with the movement's reason and note stored beside its journal row in the same
    // transaction.
    Outcome make(Kind kind, Boxes& boxes, const MovementNote& note);

    // The journal row of the last movement done, 0 before any.
    qint64 lastJournalId() const { return m_lastJournalId; }

    // A step of the caller's run inside the movement's transaction once the journal row is stored (it
    // gets the row's ID): what it writes is kept with the movement or, when it throws, undone with it.
    void setWithinMovement(std::function<void(qint64 journalRow)> step) { m_within = std::move(step); }

    // The card's stock as stored when the last unload was refused.
    double storedStock() const { return m_storedStock; }

private:
    void showStoredCard(qint64 cardId);

    CellarData& m_data;
    double m_storedStock = 0;
    qint64 m_lastJournalId = 0;
    std::function<void(qint64)> m_within;
};
