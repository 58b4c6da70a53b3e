/*
 * Reverses one journal row in stages: it checks the row, finds its card, then changes the card's
 * stock and appends the opposite journal row with its side row. These last steps run inside one
 * DataSetTransaction over giornale and Schede. Refusals come back as an Outcome, and message turns
 * one into translated text. m_storedStock is filled by reverse only when stock falls short, and
 * m_lastJournalId holds the new row's ID after a committed reversal.
 */
#include "MovementReversal.h"

#include "CellarData.h"
#include "DataSetTransaction.h"
#include "JournalNotes.h"
#include "Record.h"
#include "SideTables.h"

#include <QSqlQuery>

namespace {
// Allowance for floating-point rounding when comparing the stock with the bottles a load reversal
// takes away.
constexpr double kStockSlack = 1e-9;
}

MovementReversal::MovementReversal(CellarData& data) : m_data(data) {}

// The card of a journal row: the one recorded beside it, else the only card with the row's code.
qint64 MovementReversal::cardOf(qint64 journalId, const QVariant& code)
{
    Database& db = m_data.DB();
    // The card recorded in the side row counts only if it still exists in Schede.
    if (const auto side = JournalNotes::read(db, journalId); side && side->cardId) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM \"Schede\" WHERE \"ID\" = ?"), {side->cardId});
        if (q.next())
            return side->cardId;
    }
    if (code.toString().isEmpty())
        return 0;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT \"ID\" FROM \"Schede\" WHERE \"Codice\" = ? LIMIT 2"), {code});
    if (!q.next())
        return 0;
    const qint64 id = q.value(0).toLongLong();
    return q.next() ? 0 : id;
}

MovementReversal::Outcome MovementReversal::reverse(qint64 journalId)
{
    Database& db = m_data.DB();
    QSqlQuery row =
        db.exec(QStringLiteral("SELECT \"Causale\", \"Codice\", \"Descrizione\", \"Anno\", \"Quantita\", "
                               "\"Prezzo_acq\", \"Prezzo_ven\" FROM \"Giornale\" WHERE \"ID\" = ?"),
                {journalId});
    if (!row.next())
        return Outcome::NoSuchMovement;
    const QString cause = row.value(0).toString();
    const QVariant code = row.value(1), description = row.value(2), vintage = row.value(3);
    // The new row carries the negated quantity; for example, an unload of -3 is undone by +3.
    const double change = -row.value(4).toDouble();
    const QVariant prAcq = row.value(5), prVen = row.value(6);
    row.finish();

    const auto side = JournalNotes::read(db, journalId);
    // A row that itself undoes another is refused before the already-reversed check.
    if (side && side->note.reverses)
        return Outcome::IsReversal;
    if (JournalNotes::reversedBy(db, journalId))
        return Outcome::AlreadyReversed;
    const qint64 cardId = cardOf(journalId, code);
    if (!cardId)
        return Outcome::NoCard;

    SideTables::ensure(db);
    DataSet& giornale = m_data.giornale();
    DataSet& schede = m_data.Schede();
    const QString today = Record::formatDayTime(m_data.clock().now().date(), QTime(0, 0));
    Outcome outcome = Outcome::Done;
    {
        DataSetTransaction transaction(db, {&giornale, &schede});
        // A reversal whose journal row was cleaned up leaves its side row behind; it undoes nothing now.
        db.exec(QStringLiteral(
                    "DELETE FROM \"Giornale_note\" WHERE \"Storno\" = ? AND NOT EXISTS "
                    "(SELECT 1 FROM \"Giornale\" g WHERE g.\"ID\" = \"Giornale_note\".\"ID_Giornale\")"),
                {journalId});
        // The condition makes the check and the change one statement: adding bottles (change >= 0)
        // always applies, and taking them applies only when the stock covers them. Undoing a load
        // of 6 gives change -6 and requires stock >= 6 - 1e-9; with stock 4 no row changes.
        QSqlQuery update =
            db.exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = COALESCE(\"Quantita\", 0) + ? "
                                   "WHERE \"ID\" = ? AND (? >= 0 OR COALESCE(\"Quantita\", 0) >= ?)"),
                    {change, cardId, change, -change - kStockSlack});
        const bool changed = update.numRowsAffected() == 1;
        update.finish();
        // No row changed means either the card vanished or the stock fell short; the SELECT tells
        // which.
        if (!changed) {
            QSqlQuery stock =
                db.exec(QStringLiteral("SELECT \"Quantita\" FROM \"Schede\" WHERE \"ID\" = ?"), {cardId});
            if (!stock.next())
                return Outcome::NoCard;
            m_storedStock = stock.value(0).toDouble();
            outcome = Outcome::NotEnoughStock;
        } else {
            giornale.append();
            giornale.setValue(QStringLiteral("Causale"), cause);
            giornale.setValue(QStringLiteral("Data"), today);
            giornale.setValue(QStringLiteral("Codice"), code);
            giornale.setValue(QStringLiteral("Descrizione"), description);
            giornale.setValue(QStringLiteral("Anno"), vintage);
            giornale.setValue(QStringLiteral("Quantita"), change);
            giornale.setValue(QStringLiteral("Prezzo_acq"), prAcq);
            giornale.setValue(QStringLiteral("Prezzo_ven"), prVen);
            giornale.post();
            const qint64 newId = giornale.current().rowId();
            MovementNote note;
            // The reversal inherits the original's reason, not its note.
            note.reason = side ? side->note.reason : QString();
            note.reverses = journalId;
            JournalNotes::write(db, newId, cardId, note);
            transaction.commit();
            m_lastJournalId = newId;
        }
    }
    // The open card dataset is refreshed after the transaction block, for every outcome that
    // reaches this point, so it shows the stored stock.
    if (schede.isOpen()) {
        schede.refreshRow(cardId);
    }
    return outcome;
}

QString MovementReversal::message(Outcome outcome, const std::function<QString(double)>& number) const
{
    switch (outcome) {
    case Outcome::Done:
        return {};
    case Outcome::NoSuchMovement:
        return m_data.traduci(QStringLiteral("[ERR_STORNO_NESSUNO]"));
    case Outcome::AlreadyReversed:
        return m_data.traduci(QStringLiteral("[ERR_STORNO_GIA]"));
    case Outcome::IsReversal:
        return m_data.traduci(QStringLiteral("[ERR_STORNO_STORNO]"));
    case Outcome::NoCard:
        return m_data.traduci(QStringLiteral("[ERR_STORNO_SCHEDA]"));
    case Outcome::NotEnoughStock:
        // The short-stock refusal appends the stock read by reverse, formatted by the caller's
        // number function.
        return m_data.traduci(QStringLiteral("[ERR_STORNO_CARICO]")) + QLatin1Char('\n') +
               m_data.traduci(QStringLiteral("[ERR_GIACENZA_ORA]")) + QLatin1Char(' ') +
               number(m_storedStock);
    }
    return {};
}
