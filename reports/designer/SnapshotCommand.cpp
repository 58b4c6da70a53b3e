/*
 * Undo step holding two whole report states: undo hands the before state to the document and redo
 * the after state, each replacing report, selection, page and band at once.
 */
#include "SnapshotCommand.h"

#include "DesignerDocument.h"

SnapshotCommand::SnapshotCommand(DesignerDocument* document, const QString& text, const State& before,
                                 const State& after)
    : QUndoCommand(text), m_document(document), m_before(before), m_after(after)
{
}

void SnapshotCommand::undo()
{
    m_document->restore(m_before.report, m_before.selection, m_before.page, m_before.band);
}

void SnapshotCommand::redo()
{
    m_document->restore(m_after.report, m_after.selection, m_after.page, m_after.band);
}
