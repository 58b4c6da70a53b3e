/*
 * Indexes the columns by lower-cased name and finds where the stored ones end.
 */
#include "FieldList.h"

#include "DataSetError.h"

FieldList::FieldList(const QList<FieldDef>& fields) : m_fields(fields)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        // A repeated name maps to its last column.
        m_index.insert(m_fields[i].name.toLower(), i);
        if (!m_fields[i].calculated)
            m_stored = i + 1;
    }
}

int FieldList::require(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DataSetError(QStringLiteral("Field '%1' not found").arg(name));
    return i;
}
