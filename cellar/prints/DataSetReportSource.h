#pragma once

#include "Record.h"
#include "ReportDataSet.h"

class DataSet;
class FieldList;

// A data set of the cellar as the report engine reads it: in its current order and through its
// filter, fields (calculated ones too) shown with their display formats.
//
// A walk over the rows does not move the set's cursor: the card and movement windows follow that
// cursor, and a window that shows each of a hundred thousand rows on its way through a print costs
// many times the print itself. The set stands where the walk's first() left it.
class DataSetReportSource : public ReportDataSet
{
public:
    explicit DataSetReportSource(DataSet& set) : m_set(set) {}

    void reportStarts() override
    {
        m_haveRow = false;
        m_walking = false;
    }
    void first() override;
    void next() override;
    bool eof() const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int field) const override;
    bool displayText(int field, QString* text) const override;

    // A field of a row as a report takes it (dates as dates, numbers as numbers), and as the set shows
    // it; shared by the sets that walk the cards in an order of their own.
    static QVariant reportValue(const FieldList& fields, const Record& row, int field);
    static bool displayText(const FieldList& fields, const Record* row, int field, QString* text);

private:
    // The row the engine stands on, taken once per row: the data set computes its calculated fields
    // again on every look at a row, and a report looks at each field more than once.
    const Record& row() const;

    DataSet& m_set;
    mutable Record m_row;
    mutable bool m_haveRow = false;
    // A walk by position over the rows that passed the filter; a set read in pages walks its cursor.
    bool m_walking = false;
    int m_index = 0;
    int m_count = 0;
    quint64 m_generation = 0;
};
