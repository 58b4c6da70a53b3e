#pragma once

#include "ReportEvalContext.h"
#include "ReportValue.h"

#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class ReportDataSet;
class ReportDataSources;

// A compiled report expression, the part between square brackets: numbers, 'texts' (a doubled quote
// inside stands for one), fields as DataSet."Field" (for example MainForm.Schede."Descrizione", also
// in brackets of their own), the variables DATE TIME PAGE# TOTALPAGES LINE# TRUE FALSE, the operators
// + - * / MOD DIV = <> < > <= >= AND OR NOT and parentheses, the functions IIF UPPER LOWER TRIM LENGTH
// COPY POS STR INT ROUND ABS FRAC FORMATFLOAT FORMATDATETIME, and the aggregates SUM COUNT AVG MIN MAX.
// Keywords and names are read without regard to case.
class ReportExpression
{
public:
    enum class AggregateKind { Sum, Count, Avg, Min, Max };
    struct Node;
    struct FieldRef
    {
        ReportDataSet* set = nullptr;
        int index = -1;
        bool operator==(const FieldRef& o) const { return set == o.set && index == o.index; }
    };
    // An aggregate inside the expression; its address is its identity for the evaluation context.
    struct Aggregate
    {
        AggregateKind kind = AggregateKind::Sum;
        const Node* argument = nullptr; // null for COUNT()
    };

    ~ReportExpression();

    // Null when text is no expression: a syntax error, an unknown name, function or field. The reason
    // goes to error when given.
    static std::unique_ptr<ReportExpression> parse(const QString& text, const ReportDataSources& sources,
                                                   QString* error = nullptr);

    ReportValue evaluate(const ReportEvalContext& context) const;
    // The value of an aggregate's argument for the current row (COUNT() counts 1).
    static ReportValue evaluateArgument(const Aggregate& aggregate, const ReportEvalContext& context);

    const std::vector<const Aggregate*>& aggregates() const { return m_aggregates; }
    const QVector<FieldRef>& fields() const { return m_fields; }
    bool usesTotalPages() const { return m_totalPages; }
    // The whole expression is the variable TOTALPAGES.
    bool isTotalPages() const;
    // The whole expression is one field: its value shows as the data set shows it.
    bool isPlainField() const;

private:
    ReportExpression() = default;
    friend class ReportExpressionParser;

    std::vector<std::unique_ptr<Node>> m_nodes; // owns every node; m_root points into it
    const Node* m_root = nullptr;
    std::vector<const Aggregate*> m_aggregates;
    std::vector<std::unique_ptr<Aggregate>> m_aggregateStore;
    QVector<FieldRef> m_fields;
    bool m_totalPages = false;
};
