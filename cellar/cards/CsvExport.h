#pragma once

#include <QByteArray>
#include <QStringList>

class DataSet;

// The rows a data set shows, as CSV (RFC 4180: comma, CRLF, quotes doubled, UTF-8): a header row of
// titles, then one line per row. Dates are ISO (the day alone when it is midnight), numbers with a
// point and no grouping, yes/no as 1/0, so that any spreadsheet or script reads them alike.
class CsvExport
{
public:
    static QByteArray toCsv(const DataSet& set, const QStringList& fields, const QStringList& titles);
    static QByteArray field(const QString& text);
};
