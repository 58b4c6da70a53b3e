/*
 * Writes a data set's rows as CSV. write turns the titles into the header, resolves each field
 * name to a column once, then formats every row's values by kind and quotes each cell through
 * field. Lines gather in a buffer that goes to the device whenever it reaches the flush size, and
 * once more at the end. progress hears every kRowsPerStep rows. toCsv runs write into an in-memory
 * buffer.
 */
#include "CsvExport.h"

#include "DataSet.h"
#include "ProgressSink.h"

#include <QBuffer>
#include <QIODevice>

namespace {
// Rows between two reports, and the bytes gathered before one write.
constexpr int kRowsPerStep = 256;
// 1 << 16 is 65536 bytes.
constexpr qsizetype kFlushBytes = 1 << 16;
} // namespace

QByteArray CsvExport::field(const QString& text)
{
    QByteArray b = text.toUtf8();
    // Only a comma, a quote or a line break calls for quoting. Example: say "hi" becomes "say
    // ""hi""", while plain text stays bare.
    if (b.contains(',') || b.contains('"') || b.contains('\n') || b.contains('\r')) {
        b.replace("\"", "\"\"");
        b = '"' + b + '"';
    }
    return b;
}

QByteArray CsvExport::toCsv(const DataSet& set, const QStringList& fields, const QStringList& titles)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    write(buffer, set, fields, titles, nullptr);
    return out;
}

bool CsvExport::write(QIODevice& device, const DataSet& set, const QStringList& fields,
                      const QStringList& titles, ProgressSink* progress)
{
    QByteArray out;
    QList<QByteArray> cells;
    for (const QString& t : titles)
        cells << field(t);
    out += cells.join(',') + "\r\n";
    QVector<int> index;
    for (const QString& f : fields)
        index << set.fields().require(f);
    const int rows = set.isOpen() ? set.recordCount() : 0;
    // A step before any row lets the caller stop at once. The device has then received nothing,
    // since the header still sits in out.
    if (progress && !progress->step(0, rows))
        return false;
    for (int r = 0; r < rows; ++r) {
        const Record& row = set.rowAt(r);
        cells.clear();
        for (int i : index) {
            const QVariant v = row.value(i);
            const FieldDef& def = set.fields().at(i);
            QString text;
            if (v.isNull()) {
                text.clear();
            } else if (def.kind == FieldKind::DateTime) {
                const QDateTime dt = Record::parseDateTime(v.toString());
                // Example: "2020-05-01 00:00:00" is written as 2020-05-01, and one at 14:30 keeps
                // its time. Text that does not parse goes out unchanged.
                text = !dt.isValid()              ? v.toString()
                       : dt.time() == QTime(0, 0) ? dt.date().toString(Qt::ISODate)
                                                  : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            } else if (def.kind == FieldKind::YesNo) {
                text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
            } else if (def.kind == FieldKind::Float) {
                // 'g' with 15 digits writes 0.75 as 0.75 and drops trailing zeros. QString::number
                // always uses a point.
                text = QString::number(v.toDouble(), 'g', 15);
            } else {
                text = v.toString();
            }
            cells << field(text);
        }
        out += cells.join(',') + "\r\n";
        if (out.size() >= kFlushBytes) {
            if (device.write(out) != out.size())
                return false;
            out.clear();
        }
        // Reports come after rows 256, 512 and so on. The rows after the last full step are not
        // reported before the final write.
        if (progress && (r + 1) % kRowsPerStep == 0 && !progress->step(r + 1, rows))
            return false;
    }
    return device.write(out) == out.size();
}
