#pragma once

#include "ObjectRef.h"

#include <Report.h>

#include <QUndoCommand>

class DesignerDocument;

// One undo step: the report and selection before and after a change.
class SnapshotCommand : public QUndoCommand
{
public:
    struct State
    {
        Report report;
        ObjectRefs selection;
        int page = 0;
        int band = -1;
    };

    SnapshotCommand(DesignerDocument* document, const QString& text, const State& before, const State& after);

    void undo() override;
    void redo() override;

private:
    DesignerDocument* m_document;
    State m_before;
    State m_after;
};
