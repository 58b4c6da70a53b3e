#pragma once

#include "FieldDef.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class RowStore;

// A value looked for exactly in one column, as locating a row compares: a value that cannot be of the
// column's kind finds nothing; empty finds empty; dates in their stored form, numbers as numbers,
// texts byte for byte.
class ExactMatch
{
public:
    ExactMatch(FieldKind kind, const QVariant& value);

    // False when nothing can match.
    bool possible() const { return m_possible; }
    bool matchesStored(const RowStore& store, int slot, int col) const;
    bool matchesValue(const QVariant& v) const;

private:
    bool m_possible = true;
    bool m_wantNull = false;
    bool m_numeric = false;
    QString m_text;
    QByteArray m_bytes;
    double m_number = 0;
};
