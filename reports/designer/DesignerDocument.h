#pragma once

#include "ObjectRef.h"

#include <Report.h>

#include <QObject>
#include <QUndoStack>
#include <functional>

// The report being designed, its selection and its undo history. Every change goes through change(),
// which records the report and the selection before and after as one undo step; since a report is a
// value shared until written, each step costs only the parts it changed.
class DesignerDocument : public QObject
{
    Q_OBJECT
public:
    explicit DesignerDocument(QObject* parent = nullptr);

    // The report as shown, with a drag's preview when one is going on.
    const Report& report() const { return m_report; }
    // The report as last changed, without a preview.
    const Report& committed() const { return m_committed; }
    QUndoStack* undoStack() { return &m_undo; }

    // Replaces the report, forgets the history and marks it unchanged (a new or an opened template).
    void reset(const Report& report, const QString& fileName);
    const QString& fileName() const { return m_fileName; }
    // After a save: the current state is the one in the file.
    void markSaved(const QString& fileName);
    bool isModified() const { return !m_undo.isClean(); }

    const ObjectRefs& selection() const { return m_selection; }
    void setSelection(const ObjectRefs& selection);
    // The band new objects go to and band commands act on; -1 when the page has no band.
    int currentBand() const { return m_band; }
    void setCurrentBand(int band);
    // The page shown and edited; selection and current band belong to it.
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);

    // Applies edit to a copy of the report as one undo step named text; edit may set the selection
    // after the change through its second argument. Nothing is recorded when the report stays equal.
    void change(const QString& text, const std::function<void(Report&, ObjectRefs&)>& edit);
    // As change(), and shows page afterwards (adding or removing pages).
    void changePages(const QString& text, const std::function<void(Report&)>& edit, int page);
    // Shows a report that a drag is making without recording it; change() or cancelPreview() ends it.
    void preview(const Report& report);
    void cancelPreview();

    // Used by the undo steps.
    void restore(const Report& report, const ObjectRefs& selection, int page, int band);

Q_SIGNALS:
    void reportChanged();
    void selectionChanged();
    void fileNameChanged();
    void modifiedChanged(bool modified);
    void pageChanged(int page);

private:
    void push(const QString& text, const Report& after, ObjectRefs selection, int page);
    static int firstBand(const Report& report, int page, int wanted);

    Report m_report;
    Report m_committed; // the report without a drag's preview
    QUndoStack m_undo;
    QString m_fileName;
    ObjectRefs m_selection;
    int m_page = 0;
    int m_band = -1;
};
