/*
 * Sends a table's new rows and guarded edits to a row source. begin() records the stored values of
 * the row being edited, and update() hands them to GuardedUpdate as the guard.
 */
#include "RowWriter.h"

#include "Record.h"
#include "RowSource.h"
#include "RowStore.h"

void RowWriter::begin(const RowStore& store, int slot)
{
    m_stored.clear();
    for (int c = 0; c < store.columns(); ++c)
        m_stored << store.value(slot, c);
}

void RowWriter::insert(RowSource& source, Record& row) const
{
    QVector<int> cols;
    QVariantList values;
    int autoInc = -1;
    for (int i = 0; i < m_table.fields.size(); ++i) {
        // The automatic-number column is left out of the insert; the storage gives it.
        if (m_table.fields[i].kind == FieldKind::AutoInc) {
            autoInc = i;
            continue;
        }
        cols << i;
        values << row.value(i);
    }
    const qint64 id = source.insert(cols, values);
    row.setRowId(id);
    // The new id, say 42, becomes the automatic column's value as well as the row id.
    if (autoInc >= 0)
        row.setValue(autoInc, id);
}

void RowWriter::update(RowSource& source, const Record& original, Record& edit,
                       const GuardedUpdate::Ask& ask) const
{
    // m_stored is whatever the last begin() recorded.
    GuardedUpdate(source, m_table, original, m_stored).store(edit, ask);
}
