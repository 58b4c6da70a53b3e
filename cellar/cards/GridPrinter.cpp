/*
 * Turns a model's rows, in the given columns and order, into an HTML table under a title, and
 * prints it through QTextDocument. The column titles go in thead, which QTextDocument repeats on
 * each printed page. A cell with a check state prints a tick or nothing instead of its text, and
 * cells aligned right stay right-aligned. All text is HTML-escaped.
 */
#include "GridPrinter.h"

#include <QAbstractItemModel>
#include <QPrinter>
#include <QTextDocument>

QString GridPrinter::html(const QAbstractItemModel& model, const QList<int>& columns, const QString& title)
{
    QString h;
    // Reserves about 16 characters per cell plus 256 for the frame. For example, 100 rows of 5
    // columns reserve 8256.
    h.reserve(model.rowCount() * columns.size() * 16 + 256);
    h += QStringLiteral("<html><body><h3>") + title.toHtmlEscaped() + QStringLiteral("</h3>");
    h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><thead><tr>");
    for (int c : columns)
        h += QStringLiteral("<th>") + model.headerData(c, Qt::Horizontal).toString().toHtmlEscaped() +
             QStringLiteral("</th>");
    h += QStringLiteral("</tr></thead><tbody>");
    for (int r = 0; r < model.rowCount(); ++r) {
        h += QStringLiteral("<tr>");
        for (int c : columns) {
            const QModelIndex i = model.index(r, c);
            QString text = model.data(i).toString();
            const QVariant check = model.data(i, Qt::CheckStateRole);
            // Unchecked and partly checked cells both print empty.
            if (check.isValid())
                text = check.toInt() == Qt::Checked ? QStringLiteral("\u2713") : QString();
            // The alignment is tested bitwise. A cell with no alignment role gives 0 and is
            // printed left-aligned.
            const bool right = model.data(i, Qt::TextAlignmentRole).toInt() & Qt::AlignRight;
            h += (right ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                 text.toHtmlEscaped() + QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>");
    }
    h += QStringLiteral("</tbody></table></body></html>");
    return h;
}

void GridPrinter::print(const QAbstractItemModel& model, const QList<int>& columns, const QString& title,
                        QPrinter& printer)
{
    QTextDocument doc;
    // The style sheet must be set before setHtml for it to apply to the parsed table.
    doc.setDefaultStyleSheet(QStringLiteral("body { font-size: 7pt; } th { background: #dddddd; }"));
    doc.setHtml(html(model, columns, title));
    doc.print(&printer);
}
