#pragma once

#include "ImportObserver.h"

#include <QStringList>

// Keeps the import log for tests, and the last progress report.
class RecordingObserver : public ImportObserver
{
public:
    QStringList lines;
    int progressReports = 0;
    qint64 lastDone = -1;
    qint64 lastTotal = -1;

    void appendLine(const QString& line) override { lines << line; }
    void tableProgress(const QString&, qint64 rowsDone, qint64 rowsTotal) override
    {
        ++progressReports;
        lastDone = rowsDone;
        lastTotal = rowsTotal;
    }
};
