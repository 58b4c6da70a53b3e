#pragma once

#include <QString>

class ReportDataSources;

// Checks the bracketed expressions of an object's text as printing will read them. A bracketed part
// that names a translation key (capitals, digits and underscores only) is no expression and is let through.
class ExpressionCheck
{
public:
    // Empty when every expression is sound; else what is wrong with the first one that is not.
    static QString check(const QString& text, const ReportDataSources& sources);
    // Checks a whole expression without brackets (a band's condition).
    static QString checkExpression(const QString& expression, const ReportDataSources& sources);
};
