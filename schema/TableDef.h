/*
 * A table's name and its fields in column order. A table with an empty name stands for one that
 * does not exist.
 */
#pragma once

#include "FieldDef.h"

#include <QList>

struct TableDef
{
    QString name;
    QList<FieldDef> fields;

    // Case-insensitive, as the engine matches names; -1 when absent.
    int indexOf(const QString& fieldName) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(fieldName, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    bool isNull() const { return name.isEmpty(); }
};
