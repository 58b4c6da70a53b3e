#pragma once

#include "ReportValue.h"

class ReportDataSet;

// What an expression reads while a report is prepared: the variables, the fields of the data sets and
// the running values of aggregates. The layout engine answers; tests may answer with fixed values.
class ReportEvalContext
{
public:
    enum class Variable { Date, Time, Page, TotalPages, Line };

    virtual ~ReportEvalContext() = default;
    virtual ReportValue variable(Variable v) const = 0;
    virtual ReportValue field(ReportDataSet* set, int index) const = 0;
    // The value so far of the aggregate with this identity (see ReportExpression::Aggregate).
    virtual ReportValue aggregate(const void* identity) const = 0;
};
