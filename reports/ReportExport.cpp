/*
 * Turns prepared pages into files: a PDF painted page by page through ReportPainter, and plain
 * text and RTF built from the pages' text items. Both text formats share rows(), which keeps the
 * non-blank text objects, groups them by their top edge and orders each row left to right. toText
 * places the texts in character columns and toRtf sets tab stops where they stand. Files are
 * written through AtomicFile, and an error it reports becomes a ReportError.
 */
#include "ReportExport.h"

#include "AtomicFile.h"
#include "ReportError.h"
#include "ReportPainter.h"

#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace {

constexpr int kPdfDpi = 1200;

// One text item reduced to what the text outputs need: its rectangle in tenths of a millimetre,
// its flattened text, its alignment and its weight.
struct Cell
{
    QRect rect;
    QString text;
    ReportObject::HAlign align;
    bool bold;
};

// The text items of a page gathered into rows: items whose tops lie within half a line of each other.
QVector<QVector<Cell>> rows(const PreparedReport& report, const PreparedPage& page)
{
    QVector<Cell> cells;
    for (const PreparedItem& item : page.items) {
        const ReportObject& o = report.object(item);
        if (o.kind != ReportObject::Kind::Text)
            continue;
        QString text = item.text;
        // Line breaks become spaces so a stretched text stays on one row; "\r\n" is replaced first
        // so it yields one space, not two.
        text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Soft hyphens only say where a heading may break on paper; a file gets the plain word.
        text.remove(QChar(0x00AD));
        text = text.trimmed();
        if (text.isEmpty())
            continue;
        cells.append({item.rect, text, o.hAlign, o.bold});
    }
    // Sorted by top, then left; the sort is stable so items at the same spot keep page order, and
    // the grouping below relies on tops rising.
    std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.rect.y() != b.rect.y() ? a.rect.y() < b.rect.y() : a.rect.x() < b.rect.x();
    });
    QVector<QVector<Cell>> out;
    int rowTop = 0;
    for (const Cell& c : cells) {
        // A new row starts when a cell's top is more than 20 tenths (2 mm) below the first cell of
        // the current row, not the previous cell: tops 100, 115 and 130 give rows {100, 115} and
        // {130}.
        if (out.isEmpty() || c.rect.y() - rowTop > 20) {
            out.append(QVector<Cell>());
            rowTop = c.rect.y();
        }
        out.last().append(c);
    }
    for (QVector<Cell>& r : out)
        std::stable_sort(r.begin(), r.end(),
                         [](const Cell& a, const Cell& b) { return a.rect.x() < b.rect.x(); });
    return out;
}

void writeFile(const QString& fileName, const QByteArray& bytes)
{
    const QString error = AtomicFile::write(fileName, bytes);
    if (!error.isEmpty())
        throw ReportError(error);
}

QByteArray rtfEscape(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

} // namespace

void ReportExport::writePdf(const PreparedReport& report, const QString& fileName)
{
    // The PDF goes to a temporary file that replaces the target only when complete: a killed print or
    // a full disk never leaves half a PDF under the name, and the older file stays.
    AtomicFile file(fileName);
    QString error = file.begin();
    if (!error.isEmpty())
        throw ReportError(error);
    {
        // The writer and painter live in this block so they are finished and destroyed before
        // commit() replaces the target.
        QPdfWriter writer(&file);
        writer.setResolution(kPdfDpi);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Sorvena"));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Page sizes are kept in tenths of a millimetre, so they are divided by 10; ExactMatch
        // keeps an odd label sheet at its own size instead of snapping it to a named paper size.
        auto pageSize = [](const PreparedPage& p) {
            return QPageSize(QSizeF(p.size.width() / 10.0, p.size.height() / 10.0), QPageSize::Millimeter,
                             QString(), QPageSize::ExactMatch);
        };
        // The first page's size is set before begin(), which opens that page; each later page sets
        // its size before newPage().
        if (!report.pages.isEmpty())
            writer.setPageSize(pageSize(report.pages.first()));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("Cannot write %1").arg(fileName));
        for (int i = 0; i < report.pages.size(); ++i) {
            if (i > 0) {
                writer.setPageSize(pageSize(report.pages[i]));
                writer.newPage();
            }
            ReportPainter::useTenthsOfMillimetre(painter, kPdfDpi);
            ReportPainter::paintPage(painter, report, i);
        }
        if (!painter.end())
            throw ReportError(QStringLiteral("Cannot write %1").arg(fileName));
    }
    error = file.commit();
    if (!error.isEmpty())
        throw ReportError(error);
}

QString ReportExport::toText(const PreparedReport& report)
{
    // One character per 2 mm keeps columns apart at the usual report font sizes.
    constexpr int kCharWidth = 20;
    QString out;
    for (int p = 0; p < report.pages.size(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        for (const QVector<Cell>& row : rows(report, report.pages[p])) {
            QString line;
            for (const Cell& c : row) {
                // Left-aligned texts start at the column of their left edge; right and centred
                // texts end at, or centre on, their box, but never start left of its left edge.
                // For example, a right-aligned '12.50' at x 400, width 200, gets max(20, 600/20 −
                // 5) = 25.
                int column = c.rect.x() / kCharWidth;
                if (c.align == ReportObject::HAlign::Right)
                    column =
                        std::max(column, (c.rect.x() + c.rect.width()) / kCharWidth - int(c.text.size()));
                else if (c.align == ReportObject::HAlign::Center)
                    column = std::max(column, (c.rect.x() + c.rect.width() / 2) / kCharWidth -
                                                  int(c.text.size()) / 2);
                // A text that would overlap what the line already holds moves to one space after
                // it, so columns may drift right but texts never run together.
                if (!line.isEmpty() && column <= line.size())
                    column = line.size() + 1;
                line += QString(column - line.size(), QLatin1Char(' '));
                line += c.text;
            }
            out += line + QLatin1Char('\n');
        }
    }
    return out;
}

void ReportExport::writeText(const PreparedReport& report, const QString& fileName)
{
    writeFile(fileName, toText(report).toUtf8());
}

QByteArray ReportExport::toRtf(const PreparedReport& report)
{
    // 1 tenth of a millimetre = 5.67 twips.
    auto twips = [](int tenths) { return QByteArray::number(qRound(tenths * 5.6693)); };
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\fs20\n";
    for (int p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        if (p > 0)
            out += "\\page\n";
        // Each page carries its own paper size; for example, 2100 tenths become qRound(2100 ×
        // 5.6693) = 11906 twips.
        out += "\\paperw" + twips(page.size.width()) + "\\paperh" + twips(page.size.height()) + '\n';
        for (const QVector<Cell>& row : rows(report, page)) {
            out += "\\pard";
            // Only the cells after the first get tab stops, because the first one starts at the
            // paragraph's left edge wherever it stood. A right-aligned cell gets a right tab at
            // its box's right edge, and a centred one a centre tab at its middle.
            for (int i = 1; i < row.size(); ++i) {
                const Cell& c = row[i];
                if (c.align == ReportObject::HAlign::Right)
                    out += "\\tqr\\tx" + twips(c.rect.x() + c.rect.width());
                else if (c.align == ReportObject::HAlign::Center)
                    out += "\\tqc\\tx" + twips(c.rect.x() + c.rect.width() / 2);
                else
                    out += "\\tx" + twips(c.rect.x());
            }
            out += ' ';
            for (int i = 0; i < row.size(); ++i) {
                if (i > 0)
                    out += "\\tab ";
                const Cell& c = row[i];
                out += c.bold ? "{\\b " + rtfEscape(c.text) + '}' : rtfEscape(c.text);
            }
            out += "\\par\n";
        }
    }
    out += "}\n";
    return out;
}

void ReportExport::writeRtf(const PreparedReport& report, const QString& fileName)
{
    writeFile(fileName, toRtf(report));
}
