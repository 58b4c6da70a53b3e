/*
 * Opens the set on first() if needed; value() gives an empty QVariant when the set is closed or
 * empty, or the index is out of range.
 */
#include "CellarReportDataSet.h"

void CellarReportDataSet::first()
{
    if (!m_set.isOpen())
        m_set.open();
    m_set.first();
}

QVariant CellarReportDataSet::value(int field) const
{
    if (!m_set.isOpen() || m_set.recordCount() == 0 || field < 0 || field >= m_set.fields().count())
        return QVariant();
    return m_set.current().value(field);
}
