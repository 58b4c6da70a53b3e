#pragma once

#include <ReportObject.h>

#include <QList>

class QMimeData;

// Objects on the clipboard: the template file format holding one band with the objects, so that they
// can be pasted into another template, in this program or another copy of it.
class ClipboardFormat
{
public:
    static const char* mimeType();
    // The caller owns the result.
    static QMimeData* toMimeData(const QList<ReportObject>& objects);
    // The objects of the clipboard; empty when it holds none (or holds a damaged template).
    static QList<ReportObject> fromMimeData(const QMimeData* data);
};
