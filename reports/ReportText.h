#pragma once

#include "ReportExpression.h"

#include <QString>
#include <memory>
#include <vector>

class ReportDataSources;

// The text of an object compiled for printing: fixed text with expressions in square brackets. A
// bracketed part that is no expression (a syntax error, an unknown name or field) stays as written,
// brackets included, so a translation key left untranslated still shows.
class ReportText
{
public:
    static ReportText compile(const QString& text, const ReportDataSources& sources);
    // Finds the bracketed part that starts at text[open] ('['): the index of its closing ']', allowing
    // nested brackets and quoted texts; -1 when it does not close.
    static int closingBracket(const QString& text, int open);

    bool isConstant() const { return m_constant; }
    // The text with every expression replaced by its value, formatted by displayFormat.
    QString evaluate(const ReportEvalContext& context, const QString& displayFormat) const;

    std::vector<const ReportExpression*> expressions() const;

private:
    struct Segment
    {
        QString literal;
        std::shared_ptr<ReportExpression> expression;
    };
    std::vector<Segment> m_segments;
    bool m_constant = true;
};
