#pragma once

#include "ImportObserver.h"

#include <ostream>

// Prints the import log, one line each, in UTF-8; progress is not printed.
class StreamImportObserver : public ImportObserver
{
public:
    explicit StreamImportObserver(std::ostream& out) : m_out(out) {}

    void appendLine(const QString& line) override { m_out << line.toStdString() << "\n" << std::flush; }
    void tableProgress(const QString&, qint64, qint64) override {}

private:
    std::ostream& m_out;
};
