/*
 * Assembles the designer window around one DesignerDocument. DesignerActions are wired to the
 * file, command, canvas and view objects and then placed in menus, wrapping toolbars and two
 * docks. The document's selection, report, page, name and modified signals decide which actions
 * are enabled and what the window title says. exec runs a local event loop that ends when the
 * window is hidden or destroyed, restoring and saving the window's size around it through an
 * optional ini file. connectActions must run before buildMenus and buildToolbars, because it
 * creates the undo and redo actions that they place.
 */
#include "ReportDesigner.h"

#include "MenuAccelerators.h"

#include "BandPanel.h"
#include "DataFieldList.h"
#include "DesignerActions.h"
#include "DesignerCommands.h"
#include "DesignerDocument.h"
#include "DesignerFiles.h"
#include "DesignerHost.h"
#include "DesignerIcons.h"
#include "ObjectPanel.h"
#include "PageCanvas.h"
#include "PagePanel.h"
#include "PageTabs.h"
#include "PageView.h"
#include "ToolbarFlow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

// Members are built in declaration order, which this list follows, so m_translate and m_document
// exist before the objects that take them. Without a host the translator returns each key
// unchanged.
ReportDesigner::ReportDesigner(DesignerHost* host, DesignerDialogs* dialogs, QWidget* parent)
    : QMainWindow(parent), m_host(host), m_dialogs(dialogs),
      m_translate([host](const QString& text) { return host ? host->translate(text) : text; }),
      m_document(new DesignerDocument(this)), m_actions(new DesignerActions(m_translate, this)),
      m_commands(new DesignerCommands(m_document, m_dialogs, m_translate, this)),
      m_files(new DesignerFiles(m_document, m_dialogs, m_translate, this)),
      m_canvas(new PageCanvas(m_document, m_translate)), m_view(new PageView(m_canvas)),
      m_pageTabs(new PageTabs(m_document, m_translate))
{
    setObjectName(QStringLiteral("ReportDesigner"));
    // Closing therefore only hides the window. The Hide event ends the loop in exec, and the
    // caller keeps the object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* centre = new QWidget(this);
    auto* column = new QVBoxLayout(centre);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_pageTabs);
    column->addWidget(m_view, 1);
    setCentralWidget(centre);
    connectActions();
    buildMenus();
    buildToolbars();
    buildDocks();
    // Called for its side effect: QMainWindow creates the status bar on first access, so the
    // window has one from the start.
    statusBar();
    connect(m_document, &DesignerDocument::selectionChanged, this, &ReportDesigner::updateActions);
    connect(m_document, &DesignerDocument::reportChanged, this, &ReportDesigner::updateActions);
    connect(m_document, &DesignerDocument::pageChanged, this, &ReportDesigner::updateActions);
    // Once the document has a file name, that name titles the window, so the name given to
    // setReport is dropped.
    connect(m_document, &DesignerDocument::fileNameChanged, this, [this] {
        m_reportName.clear();
        updateTitle();
    });
    connect(m_document, &DesignerDocument::modifiedChanged, this, &ReportDesigner::updateTitle);
    connect(m_files, &DesignerFiles::recentChanged, this, &ReportDesigner::rebuildRecentMenu);
    // m_objectPanel is set by buildDocks above; the lambda only runs later, once the canvas emits.
    connect(m_canvas, &PageCanvas::editRequested, this, [this] { m_objectPanel->editText(); });
    // An empty Report gets one empty page in setReport, so the canvas always has a page to show.
    setReport(Report());
    // The size used when the window is shown unmaximized and no placement has been restored.
    resize(1100, 760);
}

ReportDesigner::~ReportDesigner() = default;

void ReportDesigner::setReport(const Report& report, const QString& name)
{
    // The report is copied so that a page can be added to one that has none; reset is given no
    // file name, so the report counts as unsaved.
    Report shown = report;
    if (shown.pages.isEmpty())
        shown.pages.append(ReportPage());
    m_document->reset(shown, QString());
    // After the reset, which forgets the name of what was shown before.
    m_reportName = MenuAccelerators::title(name);
    updateTitle();
}

void ReportDesigner::setFolder(const QString& folder)
{
    m_files->setFolder(folder);
}

void ReportDesigner::setRecentFilesStore(const QString& iniFile)
{
    // load emits no signal, so the menu is rebuilt here by hand.
    m_files->recent().load(iniFile);
    rebuildRecentMenu();
}

void ReportDesigner::exec()
{
    // Blocks input to the program's other windows while the local loop below runs.
    setWindowModality(Qt::ApplicationModal);
    if (restorePlacement()) {
        show();
    } else {
        // A page at its true size needs the room: the designer takes the whole screen, also where no
        // window manager maximises it.
        if (const QScreen* shown = screen())
            setGeometry(shown->availableGeometry());
        showMaximized();
    }
    m_canvas->setFocus();
    // Two things end the loop: destroying the window, or hiding it, which close does because
    // WA_DeleteOnClose is off. The filter returns false, so the Hide event still reaches the
    // window.
    QEventLoop loop;
    connect(this, &ReportDesigner::destroyed, &loop, &QEventLoop::quit);
    struct Closed : QObject
    {
        QEventLoop* loop;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Hide)
                loop->quit();
            return false;
        }
    } closed;
    closed.loop = &loop;
    installEventFilter(&closed);
    loop.exec();
    removeEventFilter(&closed);
    // Saved after the loop, when the window is hidden but still keeps its size and maximized
    // state.
    savePlacement();
}

bool ReportDesigner::restorePlacement()
{
    // Width and Height default to -1, so a file that lacks either key also returns false and the
    // window opens maximized.
    if (m_placementStore.isEmpty() || !QFileInfo(m_placementStore).isFile())
        return false;
    QSettings settings(m_placementStore, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("DESIGNER"));
    QSize size(settings.value(QStringLiteral("Width"), -1).toInt(),
               settings.value(QStringLiteral("Height"), -1).toInt());
    const bool maximized = settings.value(QStringLiteral("Maximized"), false).toBool();
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    if (const QScreen* shown = screen()) {
        // The file is plain text and the screen may have shrunk since: the window fits, title bar too.
        const QRect available = shown->availableGeometry();
        // Example: a stored 1600x1000 on an available area of 1280x1000 becomes 1264x952, unless
        // minimumSizeHint is larger. It is then placed (1280-1264)/2 = 8 px from the left and
        // max(0, (1000-952-48)/2) = 0 px from the top.
        size = size.boundedTo(available.size() - QSize(16, 48)).expandedTo(minimumSizeHint());
        resize(size);
        move(available.topLeft() + QPoint((available.width() - size.width()) / 2,
                                          std::max(0, (available.height() - size.height() - 48) / 2)));
    } else {
        resize(size);
    }
    // Set before show in exec, so the window opens maximized over the restored normal size it will
    // return to.
    if (maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    return true;
}

void ReportDesigner::savePlacement() const
{
    // Does nothing when the path names something other than a file, such as a directory; a path
    // that does not exist yet is created by QSettings.
    if (m_placementStore.isEmpty() ||
        (QFileInfo::exists(m_placementStore) && !QFileInfo(m_placementStore).isFile()))
        return;
    QSettings settings(m_placementStore, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("DESIGNER"));
    // While maximized, normalGeometry holds the size to return to, so the stored size is never the
    // screen's size.
    const QSize size = isMaximized() ? normalGeometry().size() : this->size();
    if (size.isValid() && !size.isEmpty()) {
        settings.setValue(QStringLiteral("Width"), size.width());
        settings.setValue(QStringLiteral("Height"), size.height());
    }
    settings.setValue(QStringLiteral("Maximized"), isMaximized());
}

void ReportDesigner::connectActions()
{
    DesignerActions* a = m_actions;
    connect(a->newReport, &QAction::triggered, m_files, &DesignerFiles::newReport);
    connect(a->open, &QAction::triggered, m_files, &DesignerFiles::open);
    connect(a->save, &QAction::triggered, m_files, &DesignerFiles::save);
    connect(a->saveAs, &QAction::triggered, m_files, &DesignerFiles::saveAs);
    connect(a->preview, &QAction::triggered, this, [this] {
        if (m_host)
            m_host->preview(m_document->report(), this);
    });
    connect(a->close, &QAction::triggered, this, &QWidget::close);
    // The undo stack owns the text and the enabled state of these two actions. They are created
    // here, before buildMenus and buildToolbars use them.
    a->undo = m_document->undoStack()->createUndoAction(this);
    a->redo = m_document->undoStack()->createRedoAction(this);
    a->undo->setObjectName(QStringLiteral("actUndo"));
    a->redo->setObjectName(QStringLiteral("actRedo"));
    a->describe(a->undo, "[DES_UNDO]", "[DES_UNDO_HINT]", QKeySequence::Undo);
    a->describe(a->redo, "[DES_REDO]", "[DES_REDO_HINT]", QKeySequence::Redo);
    // The stack names the step to undo; keep the translated command name in front of it. The toolbar
    // shows the name alone, so that it does not change width with every step.
    const QString undoText = a->undo->text();
    const QString redoText = a->redo->text();
    a->undo->setIconText(QString(undoText).remove(QLatin1Char('&')));
    a->redo->setIconText(QString(redoText).remove(QLatin1Char('&')));
    a->undo->setIcon(DesignerIcons::icon(DesignerIcons::Picture::Undo));
    a->redo->setIcon(DesignerIcons::icon(DesignerIcons::Picture::Redo));
    connect(m_document->undoStack(), &QUndoStack::undoTextChanged, a->undo,
            [undo = a->undo, undoText](const QString& step) {
                // Example: with "&Undo" as the translated name and "Move" as the step, the menu
                // shows "&Undo: Move"; when nothing is left to undo, it shows "&Undo" alone.
                undo->setText(step.isEmpty() ? undoText : undoText + QStringLiteral(": ") + step);
            });
    connect(m_document->undoStack(), &QUndoStack::redoTextChanged, a->redo,
            [redo = a->redo, redoText](const QString& step) {
                redo->setText(step.isEmpty() ? redoText : redoText + QStringLiteral(": ") + step);
            });
    connect(a->cut, &QAction::triggered, m_commands, &DesignerCommands::cut);
    connect(a->copy, &QAction::triggered, m_commands, &DesignerCommands::copy);
    connect(a->paste, &QAction::triggered, m_commands, &DesignerCommands::paste);
    connect(a->remove, &QAction::triggered, m_commands, &DesignerCommands::remove);
    connect(a->selectAll, &QAction::triggered, m_commands, &DesignerCommands::selectAll);
    connect(a->editText, &QAction::triggered, this, [this] { m_objectPanel->editText(); });
    connect(a->insertText, &QAction::triggered, m_commands, [this] { m_commands->insertText(); });
    connect(a->insertLine, &QAction::triggered, m_commands, &DesignerCommands::insertLine);
    connect(a->insertShape, &QAction::triggered, m_commands, &DesignerCommands::insertShape);
    connect(a->insertPicture, &QAction::triggered, m_commands, &DesignerCommands::insertPicture);
    connect(a->insertBarcode, &QAction::triggered, m_commands, &DesignerCommands::insertBarcode);
    const std::pair<QAction*, ReportObject::Kind> tools[] = {{a->toolText, ReportObject::Kind::Text},
                                                             {a->toolLine, ReportObject::Kind::Line},
                                                             {a->toolShape, ReportObject::Kind::Shape},
                                                             {a->toolPicture, ReportObject::Kind::Picture},
                                                             {a->toolBarcode, ReportObject::Kind::Barcode}};
    for (const auto& [action, kind] : tools)
        connect(action, &QAction::triggered, m_canvas, [this, kind = kind] {
            m_canvas->setTool(kind);
            m_canvas->setFocus();
        });
    connect(a->toolSelect, &QAction::triggered, m_canvas, &PageCanvas::clearTool);
    // Checking the select action keeps the tool buttons in step when the canvas drops its tool by
    // itself.
    connect(m_canvas, &PageCanvas::toolCleared, a->toolSelect, [a] { a->toolSelect->setChecked(true); });
    connect(m_canvas, &PageCanvas::placeRequested, m_commands, &DesignerCommands::placeObject);
    // The keyboard's way to the band that new objects go to, empty bands included.
    for (const auto& [action, step] : {std::pair{a->nextBand, 1}, std::pair{a->previousBand, -1}})
        connect(action, &QAction::triggered, m_document, [this, step = step] {
            // Example: with no current band (-1), nextBand goes to band 0. At the last band,
            // band+1 is out of range, so nothing changes.
            const int band = m_document->currentBand() + step;
            if (!ReportEdits::isValidBand(m_document->report(), m_document->currentPage(), band))
                return;
            m_document->setSelection(ObjectRefs());
            m_document->setCurrentBand(band);
        });
    connect(a->addPage, &QAction::triggered, m_commands, &DesignerCommands::addPage);
    connect(a->removePage, &QAction::triggered, m_commands, &DesignerCommands::removePage);
    // There is no range check here; updateActions disables these actions at the first and the last
    // page.
    connect(a->nextPage, &QAction::triggered, m_document,
            [this] { m_document->setCurrentPage(m_document->currentPage() + 1); });
    connect(a->previousPage, &QAction::triggered, m_document,
            [this] { m_document->setCurrentPage(m_document->currentPage() - 1); });
    using Align = ReportEdits::Align;
    const std::pair<QAction*, Align> aligns[] = {
        {a->alignLeft, Align::Left}, {a->alignHCenter, Align::HCenter}, {a->alignRight, Align::Right},
        {a->alignTop, Align::Top},   {a->alignVCenter, Align::VCenter}, {a->alignBottom, Align::Bottom}};
    for (const auto& [action, how] : aligns)
        connect(action, &QAction::triggered, m_commands, [this, how = how] { m_commands->align(how); });
    using Size = ReportEdits::Size;
    connect(a->sameWidth, &QAction::triggered, m_commands, [this] { m_commands->sameSize(Size::Width); });
    connect(a->sameHeight, &QAction::triggered, m_commands, [this] { m_commands->sameSize(Size::Height); });
    connect(a->sameSize, &QAction::triggered, m_commands, [this] { m_commands->sameSize(Size::Both); });
    connect(a->bringToFront, &QAction::triggered, m_commands, &DesignerCommands::bringToFront);
    connect(a->sendToBack, &QAction::triggered, m_commands, &DesignerCommands::sendToBack);
    connect(a->removeBand, &QAction::triggered, m_commands, &DesignerCommands::removeBand);
    // -1 moves the current band one place up the page, 1 one place down.
    connect(a->bandUp, &QAction::triggered, m_commands, [this] { m_commands->moveBand(-1); });
    connect(a->bandDown, &QAction::triggered, m_commands, [this] { m_commands->moveBand(1); });
    connect(a->zoomIn, &QAction::triggered, m_view, &PageView::zoomIn);
    connect(a->zoomOut, &QAction::triggered, m_view, &PageView::zoomOut);
    connect(a->zoomActual, &QAction::triggered, m_view, &PageView::zoomActualSize);
    // Connected to toggled rather than triggered, so the canvas follows the checked state however
    // it is set.
    connect(a->showGrid, &QAction::toggled, m_canvas, &PageCanvas::setShowGrid);
    connect(a->snapToGrid, &QAction::toggled, m_canvas, &PageCanvas::setSnap);
}

void ReportDesigner::buildMenus()
{
    DesignerActions* a = m_actions;
    QMenu* file = menuBar()->addMenu(t("[DES_MENU_FILE]"));
    file->addActions({a->newReport, a->open});
    // Filled by rebuildRecentMenu at the end of buildMenus and again whenever the recent list
    // changes.
    m_recentMenu = file->addMenu(t("[DES_MENU_RECENT]"));
    file->addActions({a->save, a->saveAs});
    file->addSeparator();
    file->addAction(a->preview);
    file->addSeparator();
    file->addAction(a->close);
    QMenu* edit = menuBar()->addMenu(t("[DES_MENU_EDIT]"));
    edit->addActions({a->undo, a->redo});
    edit->addSeparator();
    edit->addActions({a->cut, a->copy, a->paste, a->remove});
    edit->addSeparator();
    edit->addActions({a->selectAll, a->editText});
    QMenu* insert = menuBar()->addMenu(t("[DES_MENU_INSERT]"));
    insert->addActions({a->insertText, a->insertLine, a->insertShape, a->insertPicture, a->insertBarcode});
    insert->addSeparator();
    insert->addActions(a->tools->actions());
    QMenu* arrange = menuBar()->addMenu(t("[DES_MENU_ARRANGE]"));
    arrange->addActions(
        {a->alignLeft, a->alignHCenter, a->alignRight, a->alignTop, a->alignVCenter, a->alignBottom});
    arrange->addSeparator();
    arrange->addActions({a->sameWidth, a->sameHeight, a->sameSize});
    arrange->addSeparator();
    arrange->addActions({a->bringToFront, a->sendToBack});
    QMenu* band = menuBar()->addMenu(t("[DES_MENU_BAND]"));
    QMenu* add = band->addMenu(t("[DES_ADD_BAND]"));
    // The position in kindKeys is taken as the ReportBand::Kind value, so both must list the kinds
    // in the same order.
    const QStringList kinds = BandPanel::kindKeys();
    for (int i = 0; i < kinds.size(); ++i) {
        QAction* action = add->addAction(m_translate(kinds[i]));
        action->setObjectName(QStringLiteral("actAddBand%1").arg(i));
        action->setToolTip(t("[DES_ADD_BAND_HINT]"));
        connect(action, &QAction::triggered, m_commands,
                [this, i] { m_commands->addBand(ReportBand::Kind(i)); });
    }
    band->addActions({a->removeBand, a->bandUp, a->bandDown});
    band->addSeparator();
    band->addActions({a->previousBand, a->nextBand});
    QMenu* pages = menuBar()->addMenu(t("[DES_MENU_PAGE]"));
    pages->addActions({a->addPage, a->removePage});
    pages->addSeparator();
    pages->addActions({a->previousPage, a->nextPage});
    QMenu* view = menuBar()->addMenu(t("[DES_MENU_VIEW]"));
    view->addActions({a->zoomIn, a->zoomOut, a->zoomActual});
    view->addSeparator();
    view->addActions({a->showGrid, a->snapToGrid});
    MenuAccelerators::settle(menuBar());
    // m_recentMenu exists only from here on; earlier calls of rebuildRecentMenu return at once.
    rebuildRecentMenu();
}

void ReportDesigner::buildToolbars()
{
    DesignerActions* a = m_actions;
    QToolBar* main = addToolBar(t("[DES_TOOLBAR_FILE]"));
    main->setObjectName(QStringLiteral("tbFile"));
    main->addActions({a->newReport, a->open, a->save, a->preview});
    main->addSeparator();
    main->addActions({a->undo, a->redo, a->cut, a->copy, a->paste, a->remove});
    QToolBar* insert = addToolBar(t("[DES_TOOLBAR_INSERT]"));
    insert->setObjectName(QStringLiteral("tbInsert"));
    insert->addActions(a->tools->actions());
    QToolBar* arrange = addToolBar(t("[DES_TOOLBAR_ARRANGE]"));
    arrange->setObjectName(QStringLiteral("tbArrange"));
    arrange->addActions({a->alignLeft, a->alignHCenter, a->alignRight, a->alignTop, a->alignVCenter,
                         a->alignBottom, a->sameWidth, a->sameHeight, a->bringToFront, a->sendToBack});
    arrange->addSeparator();
    arrange->addActions({a->zoomOut, a->zoomActual, a->zoomIn});
    // flowToolbars and m_toolbarRows refer to the toolbars by their index in this list.
    m_toolbars = {main, insert, arrange};
    // They keep their order, so that they can wrap onto rows as the window's width asks.
    for (QToolBar* bar : m_toolbars) {
        bar->setMovable(false);
        // One hidden from the window's context menu leaves room to the others.
        connect(bar, &QToolBar::visibilityChanged, this, &ReportDesigner::flowToolbars);
    }
}

void ReportDesigner::flowToolbars()
{
    // A hidden toolbar counts as zero width, so it takes no room on a row.
    QList<int> widths;
    for (QToolBar* bar : m_toolbars)
        widths << (bar->isHidden() ? 0 : bar->sizeHint().width());
    // The toolbar area's margins and the layout's spacing take a little of the window's width.
    const int available = width() - 2 * style()->pixelMetric(QStyle::PM_ToolBarFrameWidth) - 12;
    const QList<int> starts = ToolbarFlow::rowStarts(widths, available);
    // The breaks are left alone when the rows are unchanged, which is the common case while a
    // window is being resized.
    if (starts == m_toolbarRows)
        return;
    // The old breaks go before the new ones are set, so no toolbar keeps a break from a previous
    // layout.
    for (int i : m_toolbarRows)
        removeToolBarBreak(m_toolbars[i]);
    for (int i : starts)
        insertToolBarBreak(m_toolbars[i]);
    m_toolbarRows = starts;
}

void ReportDesigner::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Every width change re-flows the toolbars, after the base class has handled the event.
    flowToolbars();
}

void ReportDesigner::buildDocks()
{
    m_fields = new DataFieldList(m_host, m_translate, this);
    auto* fieldsDock = new QDockWidget(t("[DES_FIELDS]"), this);
    fieldsDock->setObjectName(QStringLiteral("dockFields"));
    fieldsDock->setWidget(m_fields);
    // Not closable, so the field list can only be moved or floated, never lost.
    fieldsDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::LeftDockWidgetArea, fieldsDock);
    // Activating a field inserts a text object holding the field's expression, then returns focus
    // to the canvas.
    connect(m_fields, &DataFieldList::fieldActivated, this, [this](const FieldMime& field) {
        m_commands->insertText(field.expression());
        m_canvas->setFocus();
    });

    auto* tabs = new QTabWidget(this);
    m_objectPanel = new ObjectPanel(m_document, m_host, m_translate, tabs);
    // Each panel sits in a resizable scroll area, so a dock narrower or shorter than a panel can
    // scroll it instead of cutting it off.
    const auto scrolled = [tabs](QWidget* panel) {
        auto* area = new QScrollArea(tabs);
        area->setWidget(panel);
        area->setWidgetResizable(true);
        return area;
    };
    tabs->addTab(scrolled(m_objectPanel), t("[DES_TAB_OBJECT]"));
    tabs->addTab(scrolled(new BandPanel(m_document, m_host, m_translate, tabs)), t("[DES_TAB_BAND]"));
    tabs->addTab(scrolled(new PagePanel(m_document, m_translate, tabs)), t("[DES_TAB_PAGE]"));
    MenuAccelerators::settle(tabs, QString());
    // A label gets the width its text measures, which kerning can leave a pixel or two short of what is
    // drawn ("Testo" lost its last letter): give each a little room.
    for (QLabel* label : tabs->findChildren<QLabel*>())
        label->setMinimumWidth(label->sizeHint().width() + label->fontMetrics().averageCharWidth());
    auto* propertiesDock = new QDockWidget(t("[DES_PROPERTIES]"), this);
    propertiesDock->setObjectName(QStringLiteral("dockProperties"));
    propertiesDock->setWidget(tabs);
    propertiesDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, propertiesDock);
    // Initial widths in pixels for the field list and the properties dock.
    resizeDocks({fieldsDock, propertiesDock}, {200, 330}, Qt::Horizontal);
}

void ReportDesigner::updateActions()
{
    // Example: one selected object enables cut, copy, remove, restacking and text editing.
    // Aligning and sizing need at least two, since the first one is the model the others follow.
    const int selected = int(m_document->selection().size());
    DesignerActions* a = m_actions;
    for (QAction* action : {a->cut, a->copy, a->remove, a->bringToFront, a->sendToBack, a->editText})
        action->setEnabled(selected > 0);
    for (QAction* action : {a->alignLeft, a->alignHCenter, a->alignRight, a->alignTop, a->alignVCenter,
                            a->alignBottom, a->sameWidth, a->sameHeight, a->sameSize})
        action->setEnabled(selected > 1);
    // currentBand is negative when no band is current.
    const bool band = m_document->currentBand() >= 0;
    for (QAction* action : {a->removeBand, a->bandUp, a->bandDown})
        action->setEnabled(band);
    const int pages = int(m_document->report().pages.size());
    // The last page cannot be removed, so the report always keeps at least one.
    a->removePage->setEnabled(pages > 1);
    // Example: with 3 pages and page 2 current, 3 < 3 is false, so nextPage is disabled.
    a->nextPage->setEnabled(m_document->currentPage() + 1 < pages);
    a->previousPage->setEnabled(m_document->currentPage() > 0);
}

void ReportDesigner::updateTitle()
{
    // The file's name without its folder wins over the name given to setReport; the translated
    // untitled text is the last resort.
    QString name =
        m_document->fileName().isEmpty() ? m_reportName : QFileInfo(m_document->fileName()).fileName();
    if (name.isEmpty())
        name = t("[DES_UNTITLED]");
    // "[*]" is Qt's placeholder, which shows the modified mark only while setWindowModified is
    // true.
    setWindowTitle(name + QStringLiteral("[*] - ") + t("[DES_TITLE]"));
    setWindowModified(m_document->isModified());
}

void ReportDesigner::rebuildRecentMenu()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    // The list is copied, and each path is captured by value, so an entry still opens its path
    // after the list has changed.
    const QStringList files = m_files->recent().files();
    for (int i = 0; i < files.size(); ++i) {
        // Entries are numbered from 1, with the number as the accelerator: at most kMax (8)
        // entries, so &1 to &8.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(files[i]));
        const QString file = files[i];
        connect(action, &QAction::triggered, m_files, [this, file] { m_files->openFile(file); });
    }
    m_recentMenu->setEnabled(!files.isEmpty());
}

void ReportDesigner::closeEvent(QCloseEvent* event)
{
    // When maybeSave returns false, the close is refused; the window stays shown and the loop in
    // exec keeps running.
    if (m_files->maybeSave())
        event->accept();
    else
        event->ignore();
}
