/*
 * Writes and reads the side row kept in Giornale_note beside a journal row: its card, reason, note
 * and the journal row a reversal undoes. Reads return nothing when the side table is missing,
 * while write expects it to exist already.
 */
#include "JournalNotes.h"

#include "Database.h"
#include "SideTables.h"

#include <QSqlQuery>

namespace {
// Blank text is stored as NULL; other text is trimmed and cut to 255 characters.
QVariant textOrNull(const QString& text)
{
    return text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed().left(255));
}
} // namespace

void JournalNotes::write(Database& db, qint64 journalId, qint64 cardId, const MovementNote& note)
{
    // A zero card ID or reverses value is stored as NULL, and read turns NULL back into 0.
    db.exec(
        QStringLiteral("INSERT INTO \"Giornale_note\" (\"ID_Giornale\", \"ID_Scheda\", \"Motivo\", \"Nota\", "
                       "\"Storno\") VALUES (?, ?, ?, ?, ?)"),
        {journalId, cardId ? QVariant(cardId) : QVariant(), textOrNull(note.reason), textOrNull(note.note),
         note.reverses ? QVariant(note.reverses) : QVariant()});
}

std::optional<JournalNotes::Row> JournalNotes::read(Database& db, qint64 journalId)
{
    if (!SideTables::exists(db, SideTables::notes()))
        return std::nullopt;
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"ID_Scheda\", \"Motivo\", \"Nota\", \"Storno\" FROM "
                                         "\"Giornale_note\" WHERE \"ID_Giornale\" = ?"),
                          {journalId});
    if (!q.next())
        return std::nullopt;
    Row row;
    row.cardId = q.value(0).toLongLong();
    row.note.reason = q.value(1).toString();
    row.note.note = q.value(2).toString();
    row.note.reverses = q.value(3).toLongLong();
    return row;
}

qint64 JournalNotes::reversedBy(Database& db, qint64 journalId)
{
    if (!SideTables::exists(db, SideTables::notes()))
        return 0;
    // The join with Giornale skips side rows whose journal row no longer exists.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT n.\"ID_Giornale\" FROM \"Giornale_note\" n JOIN \"Giornale\" g "
                               "ON g.\"ID\" = n.\"ID_Giornale\" WHERE n.\"Storno\" = ?"),
                {journalId});
    return q.next() ? q.value(0).toLongLong() : 0;
}
