#pragma once

#include <QString>
#include <QVariant>

// A named set of rows that a report reads: it walks the rows of master data bands with first/next/eof
// and reads the fields of the current row; bands that are no master data read the row the set stands on.
// Field names are found without regard to case.
class ReportDataSet
{
public:
    virtual ~ReportDataSet() = default;

    // Called before every layout of a report: a set that keeps something of its current row lets it go,
    // since the row may have moved or changed since the last report.
    virtual void reportStarts() {}

    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;

    // Index of a field, -1 when the set has no field of that name.
    virtual int fieldIndex(const QString& name) const = 0;
    // The value of the current row; a null QVariant for an empty value.
    virtual QVariant value(int field) const = 0;
    // The value as the set shows it, by the set's own display format; false when the set has none for
    // the field and the report formats the value itself.
    virtual bool displayText(int field, QString* text) const
    {
        Q_UNUSED(field)
        Q_UNUSED(text)
        return false;
    }
};
