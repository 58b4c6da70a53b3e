#pragma once

#include "PreparedReport.h"

#include <QElapsedTimer>
#include <QPointer>
#include <functional>
#include <memory>

class ProgressWindow;
class QWidget;
class ReportPreview;

// A print from the program's windows, from its first page to the preview: while the pages are laid out
// the preview comes up with the first one and goes on taking the rest (before that, a pass that only
// counts pages shows a progress window after half a second), the windows stay responsive, and closing
// the preview or pressing Stop stops the print.
class PrintPreviewFlow
{
public:
    using Translate = std::function<QString(const QString&)>;
    PrintPreviewFlow(Translate translate, std::function<QWidget*()> parent);
    ~PrintPreviewFlow();

    // For PrintCatalogue::setPageReady: false once the user stopped the print.
    bool pageReady(const PreparedReport& soFar, bool laidOut);
    // The finished print in the preview that came up early, or in a new one, ready to be shown.
    ReportPreview& finish(const PreparedReport& report);
    // finish, then the preview waits for the user.
    void show(const PreparedReport& report);
    // A print that ended without its pages (stopped, or failed): its early preview goes.
    void discard();
    ReportPreview* preview() const { return m_preview.get(); }

private:
    std::unique_ptr<ReportPreview> makePreview(const PreparedReport& report);

    Translate m_translate;
    std::function<QWidget*()> m_parent;
    std::unique_ptr<ReportPreview> m_preview;
    std::unique_ptr<ProgressWindow> m_progress;
    QElapsedTimer m_events;
};
