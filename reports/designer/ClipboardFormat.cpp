/*
 * Puts report objects on the clipboard as a template with one page and one band that holds them,
 * plus their texts as plain text. Reading takes the objects of every band of such a template.
 */
#include "ClipboardFormat.h"

#include <Report.h>
#include <ReportError.h>
#include <ReportTemplate.h>

#include <QMimeData>

const char* ClipboardFormat::mimeType()
{
    return "application/x-sorvena-report-objects";
}

QMimeData* ClipboardFormat::toMimeData(const QList<ReportObject>& objects)
{
    Report report;
    report.pages.append(ReportPage());
    report.pages[0].bands.append(ReportBand());
    report.pages[0].bands[0].objects = objects;
    auto* data = new QMimeData;
    data->setData(QLatin1String(mimeType()), ReportTemplate::write(report));
    QStringList texts;
    for (const ReportObject& o : objects)
        if (o.kind == ReportObject::Kind::Text)
            texts.append(o.text);
    // Other programs get the text objects' texts, one per line.
    data->setText(texts.join(QLatin1Char('\n')));
    return data;
}

QList<ReportObject> ClipboardFormat::fromMimeData(const QMimeData* data)
{
    QList<ReportObject> objects;
    if (!data || !data->hasFormat(QLatin1String(mimeType())))
        return objects;
    try {
        const Report report =
            ReportTemplate::read(data->data(QLatin1String(mimeType())), QStringLiteral("clipboard"));
        report.forEachObject([&](const ReportObject& o) { objects.append(o); });
    } catch (const ReportError&) {
        // A template that fails to read yields no objects, never a partial list.
        objects.clear();
    }
    return objects;
}
