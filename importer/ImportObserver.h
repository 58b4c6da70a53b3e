#pragma once

#include <QString>

// Where the import writes its log and shows how far a table has got. The window appends to its log
// box and moves its progress bar; the command line prints the lines.
class ImportObserver
{
public:
    virtual ~ImportObserver() = default;

    virtual void appendLine(const QString& line) = 0;
    // rowsDone of rowsTotal rows of one table stored; called now and then, not for every row.
    virtual void tableProgress(const QString& table, qint64 rowsDone, qint64 rowsTotal) = 0;
};
