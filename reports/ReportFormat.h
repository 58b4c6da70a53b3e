#pragma once

#include "ReportValue.h"

#include <QLocale>
#include <QString>

// Display formats of report objects. Numbers take a picture of up to three sections separated by ";"
// (positive; negative; zero): "0" a digit always shown, "#" a digit shown when significant, "." the
// decimal point, "," thousands grouping; text in single or double quotes and other characters are
// written as they stand. An empty negative section uses the positive one with a minus sign; an empty
// zero section uses the positive one. So "#" shows a whole number and nothing for zero, and "0.00;;#"
// two decimals and nothing for zero. Dates take a Qt date pattern ("dd/MM/yyyy").
class ReportFormat
{
public:
    static QString format(const ReportValue& value, const QString& pattern,
                          const QLocale& locale = QLocale());
    static QString formatNumber(double value, const QString& pattern, const QLocale& locale = QLocale());
};
