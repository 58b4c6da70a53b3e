#pragma once

#include "DesignerTranslate.h"

#include <QKeySequence>
#include <QObject>

class QAction;
class QActionGroup;

// Every command of the designer as an action with its translated name, tooltip and shortcut, so the
// menus, the toolbars and assistive technology all see the same commands.
class DesignerActions : public QObject
{
    Q_OBJECT
public:
    DesignerActions(DesignerTranslate translate, QObject* parent);

    QAction* newReport;
    QAction* open;
    QAction* save;
    QAction* saveAs;
    QAction* preview;
    QAction* close;
    QAction* undo = nullptr; // made by the undo stack, named here
    QAction* redo = nullptr;
    QAction* cut;
    QAction* copy;
    QAction* paste;
    QAction* remove;
    QAction* selectAll;
    QAction* editText;
    QAction* insertText;
    QAction* insertLine;
    QAction* insertShape;
    QAction* insertPicture;
    QAction* insertBarcode;
    // Drawing tools: chosen here, the next click or drag in a band places the object.
    QAction* toolSelect;
    QAction* toolText;
    QAction* toolLine;
    QAction* toolShape;
    QAction* toolPicture;
    QAction* toolBarcode;
    QActionGroup* tools;
    QAction* alignLeft;
    QAction* alignHCenter;
    QAction* alignRight;
    QAction* alignTop;
    QAction* alignVCenter;
    QAction* alignBottom;
    QAction* sameWidth;
    QAction* sameHeight;
    QAction* sameSize;
    QAction* bringToFront;
    QAction* sendToBack;
    QAction* removeBand;
    QAction* bandUp;
    QAction* bandDown;
    QAction* nextBand;
    QAction* previousBand;
    QAction* addPage;
    QAction* removePage;
    QAction* nextPage;
    QAction* previousPage;
    QAction* zoomIn;
    QAction* zoomOut;
    QAction* zoomActual;
    QAction* showGrid;
    QAction* snapToGrid;

    // Names an action made elsewhere (undo, redo) the designer's way.
    void describe(QAction* action, const char* textKey, const char* hintKey,
                  const QKeySequence& shortcut) const;

private:
    QAction* make(const char* name, const char* textKey, const char* hintKey,
                  const QKeySequence& shortcut = {});

    DesignerTranslate m_translate;
};
