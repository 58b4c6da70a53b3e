#pragma once

#include "FieldDef.h"

#include <QHash>
#include <QList>

// The columns of a data set (stored first, then calculated) with a case-insensitive name index.
class FieldList
{
public:
    FieldList() = default;
    explicit FieldList(const QList<FieldDef>& fields);

    int count() const { return m_fields.size(); }
    const FieldDef& at(int i) const { return m_fields.at(i); }
    const QList<FieldDef>& all() const { return m_fields; }
    int indexOf(const QString& name) const { return m_index.value(name.toLower(), -1); }
    // Like indexOf, but a missing name is a DataSetError naming the field.
    int require(const QString& name) const;
    int storedCount() const { return m_stored; }

private:
    QList<FieldDef> m_fields;
    QHash<QString, int> m_index;
    int m_stored = 0;
};
