#pragma once

#include "Statistics.h"

#include <QLocale>
#include <functional>

// The statistics as a table of texts, the same for the window, the print, the command line and the
// spreadsheet file: a header, a row per line, and the totals row last.
class StatisticsTable
{
public:
    using Translate = std::function<QString(const QString&)>;

    StatisticsTable(const QVector<Statistics::Line>& lines, Statistics::Split split, Translate traduci);

    QStringList header() const;
    // Numbers in the locale's form; a spreadsheet file takes them with a point (cLocale).
    QVector<QStringList> rows(const QLocale& locale) const;
    // UTF-8 with a byte-order mark, comma separated, quoted where a field needs it; the totals row last.
    QByteArray csv() const;

    QString groupName(const QString& group) const;

private:
    QVector<Statistics::Line> m_lines;
    Statistics::Split m_split;
    Translate m_traduci;
};
