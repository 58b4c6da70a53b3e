#pragma once

#include "ReportDataSet.h"

class DataSet;

// A data set of the cellar as the report engine reads it: in its current order and through its
// filter, fields (calculated ones too) shown with their display formats.
class DataSetReportSource : public ReportDataSet
{
public:
    explicit DataSetReportSource(DataSet& set) : m_set(set) {}

    void first() override;
    void next() override;
    bool eof() const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int field) const override;
    bool displayText(int field, QString* text) const override;

private:
    DataSet& m_set;
};
