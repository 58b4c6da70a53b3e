#pragma once

#include <QByteArray>
#include <QStringList>

class DataSet;
class ProgressSink;
class QIODevice;

// The rows a data set shows, as CSV (RFC 4180: comma, CRLF, quotes doubled, UTF-8): a header row of
// titles, then one line per row. Dates are ISO (the day alone when it is midnight), numbers with a
// point and no grouping, yes/no as 1/0, so that any spreadsheet or script reads them alike.
class CsvExport
{
public:
    static QByteArray toCsv(const DataSet& set, const QStringList& fields, const QStringList& titles);
    // The same, written to out as it goes and told to progress (may be null); false when progress
    // asked to stop or out refused a write, what was written then being of no use.
    static bool write(QIODevice& out, const DataSet& set, const QStringList& fields,
                      const QStringList& titles, ProgressSink* progress);
    static QByteArray field(const QString& text);
};
