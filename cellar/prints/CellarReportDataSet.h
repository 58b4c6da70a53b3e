#pragma once

#include "DataSet.h"

#include <ReportDataSet.h>

// One of the main window's data sets as the report engine reads it: the set's own cursor, order and
// filter, its stored and calculated columns.
class CellarReportDataSet : public ReportDataSet
{
public:
    explicit CellarReportDataSet(DataSet& set) : m_set(set) {}

    void first() override;
    void next() override { m_set.next(); }
    bool eof() const override { return m_set.eof(); }
    int fieldIndex(const QString& name) const override { return m_set.fields().indexOf(name); }
    QVariant value(int field) const override;

private:
    DataSet& m_set;
};
