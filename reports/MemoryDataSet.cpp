/*
 * Finds a field by name ignoring case, first match winning, and reads the current row's value,
 * null when the cursor is off the rows.
 */
#include "MemoryDataSet.h"

int MemoryDataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant MemoryDataSet::value(int field) const
{
    if (m_cur < 0 || m_cur >= m_rows.size())
        return {};
    return m_rows[m_cur].value(field);
}
