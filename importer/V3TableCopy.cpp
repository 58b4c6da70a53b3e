#include "V3TableCopy.h"

#include "Database.h"
#include "ImportObserver.h"
#include "ProgressSink.h"
#include "TVolgaTable.h"
#include "TableWriter.h"

void V3TableCopy::copy(TVolgaTable& source, TableWriter& target)
{
    copyRows(source, target);
}

void V3TableCopy::report(const QString& table, qint64 done, qint64 total)
{
    m_observer.tableProgress(table, done, total);
    if (m_progress && !m_progress->step(done, total))
        throw Stopped();
}

void V3TableCopy::copyRows(TVolgaTable& source, TableWriter& target)
{
    // A listed field missing from the file fails here, before any row is stored.
    std::vector<std::size_t> fields;
    std::vector<int> columns;
    for (const ImportColumn& c : m_mapping) {
        const TVolgaField& field = source.fieldByName(c.v3Field);
        fields.push_back(static_cast<std::size_t>(&field - source.fields().data()));
        columns.push_back(target.columnOf(QString::fromLatin1(c.column)));
    }

    const QString table = target.tableDef().name;
    const auto total = static_cast<qint64>(source.recordCount());
    qint64 done = 0;
    report(table, done, total);
    // Each stored row leaves the writer on a new one.
    target.newRow();
    std::vector<std::string> texts(fields.size()); // bound without a copy, so one per column
    for (source.first(); !source.eof(); source.next()) {
        for (std::size_t i = 0; i < fields.size(); ++i)
            ImportConversion::write(source, fields[i], m_mapping[i].conversion, target, columns[i], texts[i]);
        target.post();
        if (++done % progressStep == 0)
            report(table, done, total);
    }
    report(table, done, total);
}
