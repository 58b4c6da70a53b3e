/*
 * Builds every command of the designer as a QAction owned by this object, each with a fixed object
 * name, translated text, a tooltip and status tip, and an optional shortcut, all set in one pass
 * through make and describe. The drawing tools are checkable and gathered in one exclusive group,
 * with the select tool checked at the start, while grid display and snapping are separate toggles
 * that start on. Icons come from the platform style for commands it has a standard picture for,
 * and from DesignerIcons for the others. Undo and redo are not made here; the public describe
 * names them the same way once the undo stack has created them.
 */
#include "DesignerActions.h"

#include "DesignerIcons.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QStyle>

// The translate function is moved into m_translate by the initializer list, before the body runs,
// because every make call below goes through describe and uses it. The parent owns this object,
// and this object owns every action and the group, so they are all deleted together.
DesignerActions::DesignerActions(DesignerTranslate translate, QObject* parent)
    : QObject(parent), m_translate(std::move(translate))
{
    // The bracketed strings are translation keys passed to m_translate. A standard key sequence
    // maps to the platform's usual binding and can be empty where the platform has none; describe
    // then sets no shortcut and adds no key to the hint.
    newReport = make("actNew", "[DES_NEW]", "[DES_NEW_HINT]", QKeySequence::New);
    open = make("actOpen", "[DES_OPEN]", "[DES_OPEN_HINT]", QKeySequence::Open);
    save = make("actSave", "[DES_SAVE]", "[DES_SAVE_HINT]", QKeySequence::Save);
    saveAs = make("actSaveAs", "[DES_SAVE_AS]", "[DES_SAVE_AS_HINT]", QKeySequence::SaveAs);
    preview = make("actPreview", "[DES_PREVIEW]", "[DES_PREVIEW_HINT]", QKeySequence(Qt::Key_F9));
    close = make("actClose", "[DES_CLOSE]", "[DES_CLOSE_HINT]", QKeySequence(Qt::CTRL | Qt::Key_W));
    cut = make("actCut", "[DES_CUT]", "[DES_CUT_HINT]", QKeySequence::Cut);
    copy = make("actCopy", "[DES_COPY]", "[DES_COPY_HINT]", QKeySequence::Copy);
    paste = make("actPaste", "[DES_PASTE]", "[DES_PASTE_HINT]", QKeySequence::Paste);
    remove = make("actDelete", "[DES_DELETE]", "[DES_DELETE_HINT]", QKeySequence::Delete);
    selectAll = make("actSelectAll", "[DES_SELECT_ALL]", "[DES_SELECT_ALL_HINT]", QKeySequence::SelectAll);
    editText = make("actEditText", "[DES_EDIT_TEXT]", "[DES_EDIT_TEXT_HINT]", QKeySequence(Qt::Key_F2));
    insertText = make("actInsertText", "[DES_INSERT_TEXT]", "[DES_INSERT_TEXT_HINT]",
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T));
    insertLine = make("actInsertLine", "[DES_INSERT_LINE]", "[DES_INSERT_LINE_HINT]",
                      QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
    insertShape = make("actInsertShape", "[DES_INSERT_SHAPE]", "[DES_INSERT_SHAPE_HINT]",
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    insertPicture = make("actInsertPicture", "[DES_INSERT_PICTURE]", "[DES_INSERT_PICTURE_HINT]",
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    insertBarcode = make("actInsertBarcode", "[DES_INSERT_BARCODE]", "[DES_INSERT_BARCODE_HINT]",
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
    // The tools have no shortcut, so their tooltips name no key.
    toolSelect = make("actToolSelect", "[DES_TOOL_SELECT]", "[DES_TOOL_SELECT_HINT]");
    toolText = make("actToolText", "[DES_TOOL_TEXT]", "[DES_TOOL_TEXT_HINT]");
    toolLine = make("actToolLine", "[DES_TOOL_LINE]", "[DES_TOOL_LINE_HINT]");
    toolShape = make("actToolShape", "[DES_TOOL_SHAPE]", "[DES_TOOL_SHAPE_HINT]");
    toolPicture = make("actToolPicture", "[DES_TOOL_PICTURE]", "[DES_TOOL_PICTURE_HINT]");
    toolBarcode = make("actToolBarcode", "[DES_TOOL_BARCODE]", "[DES_TOOL_BARCODE_HINT]");
    // A QActionGroup is exclusive by default, so checking one tool unchecks the one checked before
    // it.
    tools = new QActionGroup(this);
    for (QAction* tool : {toolSelect, toolText, toolLine, toolShape, toolPicture, toolBarcode}) {
        tool->setCheckable(true);
        tools->addAction(tool);
    }
    // Checked at the start so that exactly one tool is active before the user picks one.
    toolSelect->setChecked(true);
    alignLeft = make("actAlignLeft", "[DES_ALIGN_LEFTS]", "[DES_ALIGN_LEFTS_HINT]");
    alignHCenter = make("actAlignHCenter", "[DES_ALIGN_HCENTERS]", "[DES_ALIGN_HCENTERS_HINT]");
    alignRight = make("actAlignRight", "[DES_ALIGN_RIGHTS]", "[DES_ALIGN_RIGHTS_HINT]");
    alignTop = make("actAlignTop", "[DES_ALIGN_TOPS]", "[DES_ALIGN_TOPS_HINT]");
    alignVCenter = make("actAlignVCenter", "[DES_ALIGN_VCENTERS]", "[DES_ALIGN_VCENTERS_HINT]");
    alignBottom = make("actAlignBottom", "[DES_ALIGN_BOTTOMS]", "[DES_ALIGN_BOTTOMS_HINT]");
    sameWidth = make("actSameWidth", "[DES_SAME_WIDTH]", "[DES_SAME_WIDTH_HINT]");
    sameHeight = make("actSameHeight", "[DES_SAME_HEIGHT]", "[DES_SAME_HEIGHT_HINT]");
    sameSize = make("actSameSize", "[DES_SAME_SIZE]", "[DES_SAME_SIZE_HINT]");
    bringToFront =
        make("actFront", "[DES_FRONT]", "[DES_FRONT_HINT]", QKeySequence(Qt::CTRL | Qt::Key_BracketRight));
    sendToBack =
        make("actBack", "[DES_BACK]", "[DES_BACK_HINT]", QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
    removeBand = make("actRemoveBand", "[DES_REMOVE_BAND]", "[DES_REMOVE_BAND_HINT]");
    bandUp = make("actBandUp", "[DES_BAND_UP]", "[DES_BAND_UP_HINT]");
    bandDown = make("actBandDown", "[DES_BAND_DOWN]", "[DES_BAND_DOWN_HINT]");
    // Alt with Page Up or Page Down walks through the bands, and Ctrl with the same keys walks
    // through the pages, so the two pairs never clash.
    nextBand = make("actNextBand", "[DES_NEXT_BAND]", "[DES_NEXT_BAND_HINT]",
                    QKeySequence(Qt::ALT | Qt::Key_PageDown));
    previousBand = make("actPreviousBand", "[DES_PREVIOUS_BAND]", "[DES_PREVIOUS_BAND_HINT]",
                        QKeySequence(Qt::ALT | Qt::Key_PageUp));
    addPage = make("actAddPage", "[DES_ADD_PAGE]", "[DES_ADD_PAGE_HINT]");
    removePage = make("actRemovePage", "[DES_REMOVE_PAGE]", "[DES_REMOVE_PAGE_HINT]");
    nextPage = make("actNextPage", "[DES_NEXT_PAGE]", "[DES_NEXT_PAGE_HINT]",
                    QKeySequence(Qt::CTRL | Qt::Key_PageDown));
    previousPage = make("actPreviousPage", "[DES_PREVIOUS_PAGE]", "[DES_PREVIOUS_PAGE_HINT]",
                        QKeySequence(Qt::CTRL | Qt::Key_PageUp));
    zoomIn = make("actZoomIn", "[DES_ZOOM_IN]", "[DES_ZOOM_IN_HINT]", QKeySequence::ZoomIn);
    zoomOut = make("actZoomOut", "[DES_ZOOM_OUT]", "[DES_ZOOM_OUT_HINT]", QKeySequence::ZoomOut);
    zoomActual = make("actZoomActual", "[DES_ZOOM_ACTUAL]", "[DES_ZOOM_ACTUAL_HINT]",
                      QKeySequence(Qt::CTRL | Qt::Key_0));
    showGrid = make("actShowGrid", "[DES_SHOW_GRID]", "[DES_SHOW_GRID_HINT]");
    snapToGrid = make("actSnap", "[DES_SNAP]", "[DES_SNAP_HINT]");
    // Pictures for the commands the desktop has standard ones for; the others show their name.
    const std::pair<QAction*, QStyle::StandardPixmap> icons[] = {
        {newReport, QStyle::SP_FileIcon},    {open, QStyle::SP_DialogOpenButton},
        {save, QStyle::SP_DialogSaveButton}, {preview, QStyle::SP_FileDialogContentsView},
        {remove, QStyle::SP_TrashIcon},      {bandUp, QStyle::SP_ArrowUp},
        {bandDown, QStyle::SP_ArrowDown},    {close, QStyle::SP_DialogCloseButton}};
    // The icon is taken once from the application's style at construction; a later change of style
    // does not replace it.
    for (const auto& [action, pixmap] : icons)
        action->setIcon(QApplication::style()->standardIcon(pixmap));
    using Picture = DesignerIcons::Picture;
    // Applied after the style icons, so an action listed in both tables would end up with the
    // drawn one. The insert and tool barcode commands share one picture, and the other insert
    // commands have no icon.
    const std::pair<QAction*, Picture> drawn[] = {{toolSelect, Picture::Select},
                                                  {toolText, Picture::Text},
                                                  {toolLine, Picture::Line},
                                                  {toolShape, Picture::Shape},
                                                  {toolPicture, Picture::Image},
                                                  {toolBarcode, Picture::Barcode},
                                                  {insertBarcode, Picture::Barcode},
                                                  {cut, Picture::Cut},
                                                  {copy, Picture::Copy},
                                                  {paste, Picture::Paste},
                                                  {alignLeft, Picture::AlignLeft},
                                                  {alignHCenter, Picture::AlignHCenter},
                                                  {alignRight, Picture::AlignRight},
                                                  {alignTop, Picture::AlignTop},
                                                  {alignVCenter, Picture::AlignVCenter},
                                                  {alignBottom, Picture::AlignBottom},
                                                  {sameWidth, Picture::SameWidth},
                                                  {sameHeight, Picture::SameHeight},
                                                  {sameSize, Picture::SameSize},
                                                  {bringToFront, Picture::Front},
                                                  {sendToBack, Picture::Back},
                                                  {zoomIn, Picture::ZoomIn},
                                                  {zoomOut, Picture::ZoomOut},
                                                  {zoomActual, Picture::ZoomActual}};
    for (const auto& [action, picture] : drawn)
        action->setIcon(DesignerIcons::icon(picture));
    // These two are not in the tools group, so each toggles on its own.
    showGrid->setCheckable(true);
    showGrid->setChecked(true);
    snapToGrid->setCheckable(true);
    snapToGrid->setChecked(true);
}

// The object name is plain Latin-1 and does not depend on the language, unlike the text.
QAction* DesignerActions::make(const char* name, const char* textKey, const char* hintKey,
                               const QKeySequence& shortcut)
{
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    describe(action, textKey, hintKey, shortcut);
    return action;
}

// Gets both strings through m_translate and uses one hint for the tooltip and the status bar. When
// there is a shortcut, its native text is appended: a hint "X" with Ctrl+W becomes "X (Ctrl+W)".
void DesignerActions::describe(QAction* action, const char* textKey, const char* hintKey,
                               const QKeySequence& shortcut) const
{
    action->setText(m_translate(QString::fromLatin1(textKey)));
    QString hint = m_translate(QString::fromLatin1(hintKey));
    // An empty sequence leaves whatever shortcut the action already had, so an action made
    // elsewhere keeps its own binding.
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        hint += QStringLiteral(" (") + shortcut.toString(QKeySequence::NativeText) + QLatin1Char(')');
    }
    action->setToolTip(hint);
    action->setStatusTip(hint);
}
