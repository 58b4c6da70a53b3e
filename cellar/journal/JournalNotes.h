#pragma once

#include "MovementNote.h"

#include <optional>

class Database;

// The side rows of the journal: one per movement this program made, keyed by the journal row's ID.
// Rows whose journal row was cleaned up are never seen: every read goes through the journal.
class JournalNotes
{
public:
    struct Row
    {
        qint64 cardId = 0;
        MovementNote note;
    };

    // Stores the side row of a new journal row (the side tables must exist: SideTables::ensure).
    static void write(Database& db, qint64 journalId, qint64 cardId, const MovementNote& note);
    static std::optional<Row> read(Database& db, qint64 journalId);
    // The journal row that reverses journalId, 0 when none does.
    static qint64 reversedBy(Database& db, qint64 journalId);
};
