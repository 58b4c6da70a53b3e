#pragma once

#include <QString>
#include <functional>

class CellarData;

// Undoes a movement by a new one: the same cause, the opposite quantity, linked to the row it undoes,
// so the journal nets to zero and keeps both. Stock and journal row change in one transaction; the
// stock changes relatively and, for the undoing of a load, only when the bottles are still there.
class MovementReversal
{
public:
    enum class Outcome {
        Done,
        NoSuchMovement,  // no journal row has that ID (or it was cleaned up)
        AlreadyReversed, // another row already undoes it
        IsReversal,      // the row undoes another one itself
        NoCard,          // no card (or more than one) stands for the row's code
        NotEnoughStock,  // undoing a load needs bottles the card no longer has (see storedStock)
    };

    explicit MovementReversal(CellarData& data);

    Outcome reverse(qint64 journalId);

    qint64 lastJournalId() const { return m_lastJournalId; }
    double storedStock() const { return m_storedStock; }
    // The translated message of a refusal.
    QString message(Outcome outcome, const std::function<QString(double)>& number) const;

private:
    qint64 cardOf(qint64 journalId, const QVariant& code);

    CellarData& m_data;
    qint64 m_lastJournalId = 0;
    double m_storedStock = 0;
};
