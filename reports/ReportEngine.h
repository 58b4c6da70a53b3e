#pragma once

#include "PreparedReport.h"
#include "Report.h"

#include <QDateTime>

#include <functional>

class ReportDataSources;

// Lays a report out over its data: bands down the page, a new page (with page footer and header
// repeated) when a band does not fit, stretched texts growing their band, groups with their footers,
// no group header left alone at the foot of a page, and [TOTALPAGES] filled in by a second pass.
// Throws ReportError naming the band when a band's data set or condition cannot be used.
class ReportEngine
{
public:
    ReportEngine(const Report& report, const ReportDataSources& sources);

    // The moment [DATE] and [TIME] show; the current time unless set.
    void setNow(const QDateTime& now) { m_now = now; }

    // Label sheets: the label the first sheet starts at (1 for its top left one), and whether each row
    // prints one label whatever the page's copies say.
    struct LabelOptions
    {
        int start = 1;
        bool oncePerRow = false;
    };
    void setLabelOptions(const LabelOptions& options) { m_labels = options; }

    // Called as each page is laid out, with the pages so far: laidOut is false while a first pass only
    // counts the pages for [TOTALPAGES] (the pages then hold nothing yet). [TOTALPAGES] shows as
    // totalPagesPending() until the last page is known. Returning false stops: prepare() throws
    // ReportCancelled.
    using PageReady = std::function<bool(const PreparedReport& soFar, bool laidOut)>;
    void setPageReady(PageReady ready) { m_pageReady = std::move(ready); }
    static QString totalPagesPending();

    PreparedReport prepare();

private:
    const Report& m_report;
    const ReportDataSources& m_sources;
    QDateTime m_now;
    LabelOptions m_labels;
    PageReady m_pageReady;
};
