/*
 * Shows a report while it is being prepared. pageReady is meant as the engine's page callback:
 * before pages are laid out it shows a progress window, and once layout starts it opens an
 * application-modal preview that takes pages in batches. finish completes that preview with the
 * whole report, or builds one if none was opened, and show runs it and then drops both windows.
 */
#include "PrintPreviewFlow.h"

#include "ProgressWindow.h"
#include "ReportPreview.h"

#include <QCoreApplication>

namespace {
// The window takes new pages and events this often while the rest is laid out.
constexpr int kEventsEveryMs = 50;
} // namespace

PrintPreviewFlow::PrintPreviewFlow(Translate translate, std::function<QWidget*()> parent)
    : m_translate(std::move(translate)), m_parent(std::move(parent))
{
}

PrintPreviewFlow::~PrintPreviewFlow() = default;

std::unique_ptr<ReportPreview> PrintPreviewFlow::makePreview(const PreparedReport& report)
{
    auto preview = std::make_unique<ReportPreview>(report, m_parent ? m_parent() : nullptr);
    if (m_translate)
        preview->translate(m_translate);
    return preview;
}

bool PrintPreviewFlow::pageReady(const PreparedReport& soFar, bool laidOut)
{
    if (!laidOut) {
        if (!m_progress) {
            // Drops any window left from an earlier print before the progress window replaces it.
            discard();
            m_progress = std::make_unique<ProgressWindow>(m_translate(QStringLiteral("[PROGRESS_PRINT]")),
                                                          m_translate(QStringLiteral("[PROGRESS_STOP]")),
                                                          m_parent ? m_parent() : nullptr);
        }
        // The progress window's answer is returned as it is, so a stop there ends the preparation.
        return m_progress->step(soFar.pages.size(), 0);
    }
    // The progress window closes as soon as the first pages are laid out.
    m_progress.reset();
    if (!m_preview) {
        // The preview starts empty and marked as preparing, then takes the pages laid out so far.
        m_preview = makePreview(PreparedReport());
        m_preview->setPreparing(true);
        m_preview->addPages(soFar);
        m_preview->setWindowModality(Qt::ApplicationModal);
        m_preview->show();
        m_events.start();
        QCoreApplication::processEvents();
    } else if (m_events.elapsed() >= kEventsEveryMs) {
        m_preview->addPages(soFar);
        m_events.restart();
        QCoreApplication::processEvents();
    }
    // A stop asked for in the preview returns false, which ends the preparation.
    return !m_preview->stopRequested();
}

ReportPreview& PrintPreviewFlow::finish(const PreparedReport& report)
{
    m_progress.reset();
    if (!m_preview)
        m_preview = makePreview(report);
    else
        m_preview->finish(report);
    return *m_preview;
}

void PrintPreviewFlow::show(const PreparedReport& report)
{
    // exec blocks until the preview is closed; discard then frees it so the next print starts
    // fresh.
    finish(report).exec();
    discard();
}

void PrintPreviewFlow::discard()
{
    m_progress.reset();
    m_preview.reset();
}
