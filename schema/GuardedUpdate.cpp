#include "GuardedUpdate.h"

#include "DataSetError.h"
#include "RowSource.h"
#include "RowStore.h"

GuardedUpdate::GuardedUpdate(RowSource& source, const TableDef& table, const Record& original,
                             const QVariantList& stored)
    : m_source(source), m_table(table), m_original(original), m_stored(stored)
{
}

// An empty yes/no reads as no, as the data sets show it.
QVariant GuardedUpdate::asRecordHolds(const QVariant& stored, int column) const
{
    if (stored.isNull() && m_table.fields[column].kind == FieldKind::YesNo)
        return 0;
    return stored;
}

void GuardedUpdate::store(Record& edit, const Ask& ask)
{
    const qint64 id = edit.rowId();
    const int columns = int(m_table.fields.size());
    QVector<int> changed;
    for (int c = 0; c < columns; ++c)
        if (m_table.fields[c].kind != FieldKind::AutoInc && edit.value(c) != m_original.value(c))
            changed << c;
    RowSource::Expected expected;
    expected.columns = changed;
    for (int c : std::as_const(changed))
        expected.values << m_stored.value(c);
    RowStore now;
    for (int attempt = 0;; ++attempt) {
        QVariantList values;
        for (int c : std::as_const(changed))
            values << edit.value(c);
        if (m_source.update(id, changed, values, expected))
            break;
        now.reset(columns);
        m_source.readRows({id}, now);
        if (now.size() == 0)
            throw DataSetError(
                QStringLiteral("The row being stored is no longer in table '%1': someone else deleted it")
                    .arg(m_table.name));
        if (attempt >= 16)
            throw DataSetError(QStringLiteral("The row being stored in table '%1' keeps being changed by "
                                              "someone else; store it again")
                                   .arg(m_table.name));
        QStringList clash;
        QVector<int> clashing;
        for (int i = 0; i < changed.size(); ++i) {
            const QVariant stored = now.value(0, changed[i]);
            // Another writer who stored what the user wants is no clash.
            if (stored != expected.values[i] && asRecordHolds(stored, changed[i]) != edit.value(changed[i])) {
                clash << m_table.fields[changed[i]].name;
                clashing << i;
            }
            expected.values[i] = stored;
        }
        if (clash.isEmpty() || !ask || ask(clash))
            continue; // the user's values, over what is stored now
        // Theirs: the clashing columns leave the edit and show the stored values.
        for (int k = int(clashing.size()) - 1; k >= 0; --k) {
            const int i = clashing[k];
            edit.setRaw(changed[i], asRecordHolds(now.value(0, changed[i]), changed[i]));
            changed.remove(i);
            expected.columns.remove(i);
            expected.values.removeAt(i);
        }
    }
    // The row as stored now: the user's columns beside what others changed meanwhile.
    now.reset(columns);
    m_source.readRows({id}, now);
    if (now.size() == 1)
        for (int c = 0; c < columns; ++c)
            edit.setRaw(c, asRecordHolds(now.value(0, c), c));
}
