#pragma once

#include "Record.h"
#include "TableDef.h"

#include <QStringList>
#include <QVariantList>
#include <functional>

class RowSource;

// Stores an edited row so that nobody's change is overwritten unseen: only the columns the user
// changed are written, and only while the stored row still holds in them what the user started from.
// Another writer's change of other columns stays beside the user's; a change of the same columns is
// put to ask (true keeps the user's values, false takes the stored ones). A row deleted meanwhile
// fails with a clear message. Afterwards the edit holds the row as stored.
class GuardedUpdate
{
public:
    using Ask = std::function<bool(const QStringList& columns)>;

    // original: the row as the edit began; stored: its stored columns as the storage gave them.
    GuardedUpdate(RowSource& source, const TableDef& table, const Record& original, const QVariantList& stored);

    void store(Record& edit, const Ask& ask);

private:
    QVariant asRecordHolds(const QVariant& stored, int column) const;

    RowSource& m_source;
    const TableDef& m_table;
    const Record& m_original;
    const QVariantList& m_stored;
};
