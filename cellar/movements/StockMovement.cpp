#include "StockMovement.h"

#include "MoneyRounding.h"

#include "CellarData.h"
#include "DataSetError.h"
#include "DataSetTransaction.h"
#include "JournalNotes.h"
#include "Record.h"
#include "SideTables.h"

#include <QSqlQuery>

namespace {
// Quantities hold cents; sums of them are not exact in binary, and an unload of the whole stock
// must not be refused for a hair's breadth.
constexpr double kStockSlack = 1e-9;
} // namespace

StockMovement::StockMovement(CellarData& data) : m_data(data) {}

void StockMovement::applySalePriceRule(Boxes& boxes) const
{
    if (boxes.prVen != 0.0)
        return;
    boxes.prVen = roundToCents(boxes.prAcq * m_data.Schede().asFloat(QStringLiteral("Ricarico")));
}

StockMovement::Outcome StockMovement::make(Kind kind, Boxes& boxes)
{
    return make(kind, boxes, MovementNote());
}

StockMovement::Outcome StockMovement::make(Kind kind, Boxes& boxes, const MovementNote& note)
{
    DataSet& schede = m_data.Schede();
    DataSet& giornale = m_data.giornale();
    if (schede.recNo() < 0)
        throw DataSetError(QStringLiteral("No card is chosen"));
    boxes.prAcq = roundToCents(boxes.prAcq);
    boxes.prVen = roundToCents(boxes.prVen);
    boxes.quant = roundToCents(boxes.quant);
    // A negative unload would be a load in disguise, and a movement of nothing only rewrites dates.
    if (!(boxes.quant > 0.0))
        return Outcome::NoQuantity;
    applySalePriceRule(boxes);

    const bool load = kind == Kind::Load;
    const double change = load ? boxes.quant : -boxes.quant;
    const qint64 cardId = schede.current().rowId();
    const QString today = Record::formatDayTime(m_data.clock().now().date(), QTime(0, 0));
    Database& db = m_data.DB();
    // Made before the transaction: a table made inside one would be undone with a refused movement.
    SideTables::ensure(db);
    Outcome outcome = Outcome::Done;
    {
        DataSetTransaction transaction(db, {&giornale, &schede});
        // Relative and guarded in the one statement (the cast tells a server the guard's type): another program's movement between our reading
        // and our writing can neither be undone nor let the stock fall below zero.
        QSqlQuery update =
            db.exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = COALESCE(\"Quantita\", 0) + ?, "
                                   "\"Ultimo_carico\" = ?, \"Prezzo_Acq\" = ?, \"Prezzo_Ven\" = ? "
                                   "WHERE \"ID\" = ? AND (CAST(? AS DOUBLE PRECISION) >= 0 OR COALESCE(\"Quantita\", 0) >= ?)"),
                    {change, today, boxes.prAcq, boxes.prVen, cardId, change, -change - kStockSlack});
        const bool changed = update.numRowsAffected() == 1;
        update.finish();
        // The journal keeps the card's texts as they are stored now, not as this program last read them.
        QSqlQuery card = db.exec(
            QStringLiteral("SELECT \"Quantita\", \"Codice\", \"Descrizione\", \"Anno\" FROM \"Schede\" "
                           "WHERE \"ID\" = ?"),
            {cardId});
        if (!card.next()) {
            outcome = Outcome::CardGone;
        } else if (!changed) {
            m_storedStock = card.value(0).toDouble();
            outcome = Outcome::NotEnoughStock;
        } else {
            giornale.append();
            giornale.setValue(QStringLiteral("Causale"), load ? QStringLiteral("C") : QStringLiteral("S"));
            giornale.setValue(QStringLiteral("Data"), today);
            giornale.setValue(QStringLiteral("Codice"), card.value(1));
            giornale.setValue(QStringLiteral("Descrizione"), card.value(2));
            giornale.setValue(QStringLiteral("Anno"), card.value(3));
            giornale.setValue(QStringLiteral("Quantita"), change);
            giornale.setValue(QStringLiteral("Prezzo_acq"), boxes.prAcq);
            giornale.setValue(QStringLiteral("Prezzo_ven"), boxes.prVen);
            card.finish();
            giornale.post();
            const qint64 journalId = giornale.current().rowId();
            JournalNotes::write(db, journalId, cardId, note);
            if (m_within)
                m_within(journalId);
            transaction.commit();
            m_lastJournalId = journalId;
        }
    }
    showStoredCard(cardId);
    return outcome;
}

// The one place where the card table takes the stored card again after a movement.
void StockMovement::showStoredCard(qint64 cardId)
{
    // The card's ID is its row id; only that row is read again, not the whole cellar.
    DataSet& schede = m_data.Schede();
    schede.refreshRow(cardId);
    schede.locate(QStringLiteral("ID"), cardId);
}
