/*
 * Exports one table of the cellar schema to a CSV file: a header row of stored column names, then
 * each selected row in ID order, with every value turned into text by CardValues::toText.
 * exportCards and exportJournal only build the optional WHERE clause and its bound values.
 * exportTable does the counting, writing, progress reports and cancellation, and only a committed
 * writer leaves a file behind.
 */
#include "CsvExporter.h"

#include "CardValues.h"
#include "CellarSchema.h"
#include "CsvWriter.h"
#include "Database.h"
#include "ProgressSink.h"
#include "Record.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>
#include <stdexcept>

namespace {
// Rows between two reports: often enough for a window that keeps up, rare enough to cost nothing.
constexpr int kRowsPerStep = 256;
// Thrown from the row callback to leave the database loop at once when the progress sink asks to
// stop.
struct Stopped
{
};
} // namespace

int CsvExporter::exportTable(const QString& tableName, const QString& path, const QString& where,
                             const QVariantList& values)
{
    const TableDef& table = CellarSchema::table(tableName);
    QStringList names, quotedNames;
    QVector<bool> guarded;
    for (const FieldDef& f : table.fields) {
        names << f.name;
        quotedNames << QLatin1Char('"') + f.name + QLatin1Char('"');
        // Only text columns are flagged for the writer's guarded form.
        guarded << (f.kind == FieldKind::Text);
    }
    m_cancelled = false;
    qint64 total = 0;
    // The row count is queried only when there is a progress sink; stopping at zero returns before
    // the file is even opened.
    if (m_progress) {
        QSqlQuery count =
            m_db.exec(QStringLiteral("SELECT count(*) FROM \"%1\"%2").arg(table.name, where), values);
        total = count.next() ? count.value(0).toLongLong() : 0;
        if (!m_progress->step(0, total)) {
            m_cancelled = true;
            return 0;
        }
    }
    CsvWriter writer(path);
    if (!writer.open())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), writer.errorString()).toStdString());
    writer.writeRow(names);
    // The select lists the columns in table.fields order, so value i always pairs with field i in
    // toText.
    const QString sql = QStringLiteral("SELECT %1 FROM \"%2\"%3 ORDER BY \"ID\"")
                            .arg(quotedNames.join(QLatin1Char(',')), table.name, where);
    int rows = 0;
    QStringList cells;
    auto writeOne = [&](const QVariant* v, int count) {
        cells.clear();
        for (int i = 0; i < count; ++i)
            cells << CardValues::toText(table.fields[i], v[i]);
        writer.writeRow(cells, guarded);
        ++rows;
        // Reports every kRowsPerStep rows, at rows 256, 512 and so on.
        if (m_progress && rows % kRowsPerStep == 0 && !m_progress->step(rows, total))
            throw Stopped();
    };
    try {
        // Without bound values the database's row callback is used; with them, each row is copied
        // into v and handed to the same writer.
        if (values.isEmpty()) {
            m_db.forEachRow(sql, writeOne);
        } else {
            QSqlQuery q = m_db.exec(sql, values);
            QVector<QVariant> v(table.fields.size());
            while (q.next()) {
                for (int i = 0; i < v.size(); ++i)
                    v[i] = q.value(i);
                writeOne(v.constData(), int(v.size()));
            }
        }
    } catch (const Stopped&) {
        // A stop or any other exception cancels the writer so no partial file is committed; other
        // exceptions are then rethrown.
        writer.cancel();
        m_cancelled = true;
        return 0;
    } catch (...) {
        writer.cancel();
        throw;
    }
    if (!writer.commit())
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), writer.errorString()).toStdString());
    return rows;
}

int CsvExporter::exportCards(const QString& path)
{
    return exportTable(QStringLiteral("Schede"), path, {}, {});
}

int CsvExporter::exportJournal(const QString& path, const QDate& from, const QDate& to)
{
    QStringList conditions;
    QVariantList values;
    // The range becomes half-open: from midnight of the from day to before midnight of the day
    // after to, so every time on the last day is included.
    if (from.isValid()) {
        conditions << QStringLiteral("\"Data\" >= ?");
        values << Record::formatDayTime(from, QTime(0, 0));
    }
    if (to.isValid()) {
        conditions << QStringLiteral("\"Data\" < ?");
        values << Record::formatDayTime(to.addDays(1), QTime(0, 0));
    }
    const QString where = conditions.isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return exportTable(QStringLiteral("Giornale"), path, where, values);
}
