#pragma once

#include "GuardedUpdate.h"
#include "TableDef.h"

#include <QVariantList>

class Record;
class RowSource;
class RowStore;

// Writes a set's edit to its storage: a new row with every column but the automatic number, which the
// storage gives and the row then holds; an edited row through a guarded update against the row as
// it was stored when the edit began.
class RowWriter
{
public:
    explicit RowWriter(const TableDef& table) : m_table(table) {}

    // The edit begins on slot of store: its stored columns become the guard of the update.
    void begin(const RowStore& store, int slot);
    void insert(RowSource& source, Record& row) const;
    // original: the row as the edit began.
    void update(RowSource& source, const Record& original, Record& edit, const GuardedUpdate::Ask& ask) const;

private:
    const TableDef& m_table;
    QVariantList m_stored;
};
