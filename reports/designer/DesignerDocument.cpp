#include "DesignerDocument.h"

#include "ReportEdits.h"
#include "SnapshotCommand.h"

DesignerDocument::DesignerDocument(QObject* parent) : QObject(parent)
{
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT modifiedChanged(!clean); });
}

void DesignerDocument::reset(const Report& report, const QString& fileName)
{
    m_report = report;
    m_committed = report;
    m_selection.clear();
    m_band = (!report.pages.isEmpty() && !report.pages[0].bands.isEmpty()) ? 0 : -1;
    m_undo.clear();
    m_undo.setClean();
    m_fileName = fileName;
    Q_EMIT reportChanged();
    Q_EMIT selectionChanged();
    Q_EMIT fileNameChanged();
    Q_EMIT modifiedChanged(false);
}

void DesignerDocument::markSaved(const QString& fileName)
{
    m_undo.setClean();
    if (fileName != m_fileName) {
        m_fileName = fileName;
        Q_EMIT fileNameChanged();
    }
}

void DesignerDocument::setSelection(const ObjectRefs& selection)
{
    const ObjectRefs fixed = ReportEdits::existing(m_report, selection);
    if (!fixed.isEmpty())
        m_band = fixed.last().band;
    if (fixed == m_selection)
        return;
    m_selection = fixed;
    Q_EMIT selectionChanged();
}

void DesignerDocument::setCurrentBand(int band)
{
    if (band == m_band || !ReportEdits::isValidBand(m_report, currentPage(), band))
        return;
    m_band = band;
    Q_EMIT selectionChanged();
}

void DesignerDocument::change(const QString& text, const std::function<void(Report&, ObjectRefs&)>& edit)
{
    Report after = m_committed;
    ObjectRefs selection = m_selection;
    edit(after, selection);
    if (after == m_committed) {
        cancelPreview();
        setSelection(selection);
        return;
    }
    SnapshotCommand::State before{m_committed, m_selection, m_band};
    selection = ReportEdits::existing(after, selection);
    int band = selection.isEmpty() ? m_band : selection.last().band;
    if (!ReportEdits::isValidBand(after, currentPage(), band))
        band = (!after.pages.isEmpty() && !after.pages[0].bands.isEmpty())
                   ? std::min<int>(std::max(band, 0), int(after.pages[0].bands.size()) - 1)
                   : -1;
    m_undo.push(new SnapshotCommand(this, text, before, SnapshotCommand::State{after, selection, band}));
}

void DesignerDocument::preview(const Report& report)
{
    m_report = report;
    Q_EMIT reportChanged();
}

void DesignerDocument::cancelPreview()
{
    if (m_report == m_committed)
        return;
    m_report = m_committed;
    Q_EMIT reportChanged();
}

void DesignerDocument::restore(const Report& report, const ObjectRefs& selection, int band)
{
    m_report = report;
    m_committed = report;
    m_band = band;
    m_selection = ReportEdits::existing(m_report, selection);
    Q_EMIT reportChanged();
    Q_EMIT selectionChanged();
}
