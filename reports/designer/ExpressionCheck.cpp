/*
 * Walks a text left to right, finds each bracketed part with ReportText::closingBracket and parses
 * its inside with ReportExpression against the given data sets. The walk stops at the first
 * failure and returns a message naming that part.
 */
#include "ExpressionCheck.h"

#include <ReportExpression.h>
#include <ReportText.h>

#include <QRegularExpression>

QString ExpressionCheck::checkExpression(const QString& expression, const ReportDataSources& sources)
{
    QString error;
    if (!ReportExpression::parse(expression, sources, &error))
        return error.isEmpty() ? expression : error;
    return QString();
}

QString ExpressionCheck::check(const QString& text, const ReportDataSources& sources)
{
    static const QRegularExpression key(QStringLiteral("^[A-Z0-9_]+$"));
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('['))
            continue;
        const int close = ReportText::closingBracket(text, i);
        if (close < 0)
            return QStringLiteral("the [ at %1 is not closed").arg(i + 1);
        const QString inner = text.mid(i + 1, close - i - 1);
        if (!key.match(inner).hasMatch()) {
            const QString error = checkExpression(inner, sources);
            if (!error.isEmpty())
                return QLatin1Char('[') + inner + QStringLiteral("]: ") + error;
        }
        // The walk resumes after the closing bracket, so brackets nested inside are not checked a
        // second time.
        i = close;
    }
    return QString();
}
