#pragma once

#include <QString>

class CellarData;

// One load or unload against the card under the card table's cursor: a journal row and the card's
// stock, last-load date and prices, stored together in one transaction. No widgets, so that the
// movement window, the tests and the crash harness run the very same steps.
class StockMovement
{
public:
    enum class Kind { Load, Unload };
    enum class Outcome { Done, NotEnoughStock };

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

    // Makes the movement on the current card. An unload of more than the stock writes nothing and
    // answers NotEnoughStock. A failure of the database throws DataSetError with nothing written and
    // both data sets holding the stored rows again, the card table still on the same card.
    Outcome make(Kind kind, Boxes& boxes);

private:
    CellarData& m_data;
};
