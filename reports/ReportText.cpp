/*
 * Compiles an object's text into alternating fixed text and parsed expressions, once, so that
 * printing only evaluates. compile finds each bracketed part with closingBracket and hands its
 * inside to ReportExpression::parse. A text with no parsed expression keeps exactly one literal
 * segment and stays constant, which lets evaluate return it directly.
 */
#include "ReportText.h"

#include "ReportFormat.h"

int ReportText::closingBracket(const QString& text, int open)
{
    int depth = 0;
    QChar quote;
    for (int i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, brackets do not count, and the quote ends only at the next identical
        // quote character.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quotes count only inside an expression, never in the fixed text around it.
            if (depth > 0)
                quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']')) {
            if (--depth == 0)
                return i;
        }
    }
    return -1;
}

ReportText ReportText::compile(const QString& text, const ReportDataSources& sources)
{
    ReportText out;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            literal += QStringView(text).mid(i);
            break;
        }
        literal += QStringView(text).mid(i, open - i);
        int close = closingBracket(text, open);
        // For example, "[[a]" does not close from index 0. The first '[' is kept as text, and the
        // search restarts at index 1, where "[a]" is compiled.
        if (close < 0) {
            // An unbalanced part may still hold a simple one further on: keep the bracket as text.
            literal += QLatin1Char('[');
            i = open + 1;
            continue;
        }
        std::unique_ptr<ReportExpression> e =
            ReportExpression::parse(text.mid(open + 1, close - open - 1), sources);
        if (!e) {
            literal += QStringView(text).mid(open, close - open + 1);
            i = close + 1;
            continue;
        }
        // Each segment holds the text before its expression. The shared_ptr lets copies of a
        // ReportText share one parsed expression.
        out.m_segments.push_back({literal, std::shared_ptr<ReportExpression>(std::move(e))});
        out.m_constant = false;
        literal.clear();
        i = close + 1;
    }
    // Keeps the trailing text. It also keeps one empty segment for an empty text, so front() in
    // evaluate always exists.
    if (!literal.isEmpty() || out.m_segments.empty())
        out.m_segments.push_back({literal, nullptr});
    return out;
}

QString ReportText::evaluate(const ReportEvalContext& context, const QString& displayFormat) const
{
    if (m_constant)
        return m_segments.front().literal;
    QString out;
    for (const Segment& s : m_segments) {
        out += s.literal;
        if (!s.expression)
            continue;
        // Each value is formatted with the same displayFormat.
        const ReportValue v = s.expression->evaluate(context);
        out += ReportFormat::format(v, displayFormat);
    }
    return out;
}

std::vector<const ReportExpression*> ReportText::expressions() const
{
    std::vector<const ReportExpression*> out;
    for (const Segment& s : m_segments)
        if (s.expression)
            out.push_back(s.expression.get());
    return out;
}
