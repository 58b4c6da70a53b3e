#pragma once

#include "ReportPage.h"

#include <QList>
#include <QString>
#include <functional>

// A report template: a title (shown in the preview's caption) and its pages. A plain value: copying a
// report copies everything, so an editor can keep earlier states for undo.
class Report
{
public:
    QString title;
    QList<ReportPage> pages;

    bool isEmpty() const { return pages.isEmpty(); }
    // Every object of every page, page by page, band by band, in order.
    void forEachObject(const std::function<void(ReportObject&)>& visit);
    void forEachObject(const std::function<void(const ReportObject&)>& visit) const;
    // Passes the title and the text of every object through translate, in that order.
    void translate(const std::function<QString(const QString&)>& translate);

    bool operator==(const Report& o) const;
    bool operator!=(const Report& o) const { return !(*this == o); }
};
