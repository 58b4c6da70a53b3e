/*
 * Keeps two copies of the report: the committed one that undo steps record, and the shown one that
 * preview may replace for a while. Each edit runs a caller's function on a copy of the committed
 * report and, when the result differs, pushes a SnapshotCommand holding whole before and after
 * states of report, selection, page and band; restore puts such a state back. The undo stack's
 * clean state drives modifiedChanged, and reset and markSaved set that state. Selections only name
 * existing objects of the page shown, and the current band follows the last selected object.
 */
#include "DesignerDocument.h"

#include "ReportEdits.h"
#include "SnapshotCommand.h"

#include <algorithm>

DesignerDocument::DesignerDocument(QObject* parent) : QObject(parent)
{
    connect(&m_undo, &QUndoStack::cleanChanged, this, [this](bool clean) { Q_EMIT modifiedChanged(!clean); });
}

int DesignerDocument::firstBand(const Report& report, int page, int wanted)
{
    // Returns -1 for a page out of range or with no bands; otherwise wanted is clamped, so 5 with
    // three bands gives 2.
    if (page < 0 || page >= report.pages.size() || report.pages[page].bands.isEmpty())
        return -1;
    return std::clamp(wanted, 0, int(report.pages[page].bands.size()) - 1);
}

void DesignerDocument::reset(const Report& report, const QString& fileName)
{
    m_report = report;
    m_committed = report;
    m_selection.clear();
    m_page = 0;
    m_band = firstBand(report, 0, 0);
    m_undo.clear();
    m_undo.setClean();
    m_fileName = fileName;
    Q_EMIT pageChanged(m_page);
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

void DesignerDocument::setCurrentPage(int page)
{
    if (page == m_page || page < 0 || page >= m_report.pages.size())
        return;
    cancelPreview();
    m_page = page;
    m_selection.clear();
    m_band = firstBand(m_report, m_page, 0);
    Q_EMIT pageChanged(m_page);
    Q_EMIT reportChanged();
    Q_EMIT selectionChanged();
}

void DesignerDocument::setSelection(const ObjectRefs& selection)
{
    ObjectRefs fixed = ReportEdits::existing(m_report, selection);
    // Only objects of the page shown can be chosen.
    fixed.removeIf([this](const ObjectRef& r) { return r.page != m_page; });
    if (!fixed.isEmpty())
        m_band = fixed.last().band;
    if (fixed == m_selection)
        return;
    m_selection = fixed;
    Q_EMIT selectionChanged();
}

void DesignerDocument::setCurrentBand(int band)
{
    if (band == m_band || !ReportEdits::isValidBand(m_report, m_page, band))
        return;
    m_band = band;
    Q_EMIT selectionChanged();
}

void DesignerDocument::change(const QString& text, const std::function<void(Report&, ObjectRefs&)>& edit)
{
    Report after = m_committed;
    ObjectRefs selection = m_selection;
    edit(after, selection);
    // Compared with the committed report, so a preview in progress is dropped and only the new
    // selection is applied.
    if (after == m_committed) {
        cancelPreview();
        setSelection(selection);
        return;
    }
    push(text, after, selection, m_page);
}

void DesignerDocument::changePages(const QString& text, const std::function<void(Report&)>& edit, int page)
{
    Report after = m_committed;
    edit(after);
    if (after == m_committed) {
        cancelPreview();
        return;
    }
    push(text, after, ObjectRefs(), page);
}

void DesignerDocument::push(const QString& text, const Report& after, ObjectRefs selection, int page)
{
    SnapshotCommand::State before{m_committed, m_selection, m_page, m_band};
    // The band is that of the last selected object, else the current band when the page stays,
    // else 0, and then it is clamped to a real band.
    page = after.pages.isEmpty() ? 0 : std::clamp(page, 0, int(after.pages.size()) - 1);
    selection = ReportEdits::existing(after, selection);
    selection.removeIf([page](const ObjectRef& r) { return r.page != page; });
    int band = selection.isEmpty() ? (page == m_page ? m_band : 0) : selection.last().band;
    if (!ReportEdits::isValidBand(after, page, band))
        band = firstBand(after, page, band);
    m_undo.push(
        new SnapshotCommand(this, text, before, SnapshotCommand::State{after, selection, page, band}));
}

void DesignerDocument::preview(const Report& report)
{
    // m_committed is left untouched, so the next change or cancelPreview discards this.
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

void DesignerDocument::restore(const Report& report, const ObjectRefs& selection, int page, int band)
{
    m_report = report;
    m_committed = report;
    // Worked out before clamping, so it compares the requested page with the old one.
    const bool pageMoved = page != m_page;
    m_page = report.pages.isEmpty() ? 0 : std::clamp(page, 0, int(report.pages.size()) - 1);
    m_band = band;
    m_selection = ReportEdits::existing(m_report, selection);
    if (pageMoved)
        Q_EMIT pageChanged(m_page);
    Q_EMIT reportChanged();
    Q_EMIT selectionChanged();
}
