#pragma once

#include <QString>

class Database;

// The tables that hold what the five cellar tables have no column for: why a bottle left, the note
// of a movement, which movement a reversal undoes, the editable list of reasons. They are keyed by
// the journal row's ID and the card's ID, so a cellar written by an older program still opens, and
// an older program still opens this one. They are made on the first write that needs them, never by
// a reading, so that a cellar only looked at stays exactly as it was.
namespace SideTables {

// Table names, as stored.
inline QString notes()
{
    return QStringLiteral("Giornale_note");
}
inline QString reasons()
{
    return QStringLiteral("Motivi");
}

inline QString drinkFrom()
{
    return QStringLiteral("Schede_bere");
}
inline QString counts()
{
    return QStringLiteral("Inventario");
}
inline QString countLines()
{
    return QStringLiteral("Inventario_righe");
}

bool exists(Database& db, const QString& table);
// Makes every side table and its indexes when missing; harmless when they are there.
void ensure(Database& db);

} // namespace SideTables
