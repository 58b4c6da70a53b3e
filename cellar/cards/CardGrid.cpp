/*
 * Shows a DataSet read-only through a DataSetModel and keeps the grid's row and the set's cursor
 * in step both ways. When the set resets or moves, followCursor selects its row. When the user
 * moves, currentChanged moves the set, and m_syncing stops each side from echoing the other.
 * Dialogs go through replaceable function members that the constructor fills with defaults, and
 * the other menu items call optional callbacks that appear only when set. setDataSet must come
 * first, since most methods use the model or the set, and the column layout is kept as one
 * comma-separated string in the settings.
 */
#include "CardGrid.h"

#include "AtomicFile.h"
#include "AutoAccelerators.h"

#include "CsvExport.h"
#include "GridPrinter.h"
#include "ProgressWindow.h"
#include "SortDialog.h"

#include "DataSet.h"
#include "DataSetError.h"
#include "DataSetModel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSettings>

namespace {
// Settings key for the layout string, read and written inside whatever group the caller has opened
// on the settings.
const QString kLayoutKey = QStringLiteral("GridColumns");
} // namespace

CardGrid::CardGrid(QWidget* parent) : QTableView(parent)
{
    // Whole-row selection makes selectionModel()->selectedRows() return each chosen row, which
    // selectedRowsText relies on.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAlternatingRowColors(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setTabKeyNavigation(false);

    // Rows alternate between the button face and the window colour; the chosen row is navy with
    // white text, also while the grid has no focus.
    QPalette p = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Base, p.color(g, QPalette::Window));
        // Styles whose button face is the window colour would show no alternation at all.
        const QColor button = p.color(g, QPalette::Button);
        // When the button face equals the window colour, a slightly darker shade (darker(108)) is
        // used so that alternate rows still differ.
        p.setColor(g, QPalette::AlternateBase,
                   button == p.color(g, QPalette::Window) ? button.darker(108) : button);
        p.setColor(g, QPalette::Highlight, QColor(0, 0, 128));
        p.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    setPalette(p);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are at least 17 pixels high: a font height of 12 gives 17, and a height of 16 gives 20.
    verticalHeader()->setDefaultSectionSize(qMax(17, fontMetrics().height() + 4));
    QHeaderView* h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    // Section -1 shows no sort mark until showSortMark names a column.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    // A click on a title does not sort the view; it only emits the field name, and only for
    // sections that m_fields covers.
    connect(h, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 0 && section < m_fields.size())
            Q_EMIT titleClicked(m_fields[section]);
    });
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex&) { Q_EMIT rowActivated(); });

    // Default dialogs for the seams. Callers may replace them, and every user checks first that
    // they are set.
    saveFileName = [](QWidget* parent, const QString& title, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, QString(), filter);
    };
    choosePrinter = [](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        return dialog.exec() == QDialog::Accepted;
    };
    // Offers every field with its model title, hidden ones included. An empty list means
    // cancelled, and chooseSort then does nothing.
    askSortTerms = [this](const QStringList& current) {
        QStringList titles;
        for (int c = 0; c < m_fields.size(); ++c)
            titles << m_model->headerData(c, Qt::Horizontal).toString();
        SortDialog dialog(
            m_fields, titles, m_traduci ? m_traduci : [](const QString& s) { return s; }, this);
        dialog.setTerms(current);
        return dialog.exec() == QDialog::Accepted ? dialog.terms() : QStringList();
    };
}

CardGrid::~CardGrid() = default;

void CardGrid::setDataSet(DataSet* set, const QStringList& fields,
                          std::function<QString(const QString&)> traduci)
{
    m_set = set;
    m_fields = fields;
    m_traduci = std::move(traduci);
    // The model is parented to the grid, so it is deleted with the grid.
    m_model = new DataSetModel(set, fields, this);
    m_model->setTranslator(m_traduci);
    setModel(m_model);
    // Connected after the model's own reset, so the cursor's row is chosen in the new rows.
    connect(set, &DataSet::rowsReset, this, &CardGrid::followCursor);
    // Each cursor move in the set reselects the matching row in the grid.
    connect(set, &DataSet::currentChanged, this, [this](int) { followCursor(); });
    const int charWidth = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    for (int c = 0; c < fields.size(); ++c) {
        // Each name in fields must be a field of the set; the width is then taken from that
        // field's definition.
        const int f = set->fields().indexOf(fields[c]);
        const FieldDef& def = set->fields().at(f);
        // Text fields take their length bounded to 4..24 characters; other kinds take 9. With a
        // zero-width of 7 pixels, a text field of length 30 gives 24*7+8=176, which beats a title
        // of 80+24=104 pixels.
        const int chars = def.kind == FieldKind::Text ? qBound(4, def.length, 24) : 9;
        const int title =
            fontMetrics().horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 24;
        setColumnWidth(c, qMax(chars * charWidth + 8, qMin(title, 160)));
    }
    // Selects the cursor's row in the new model at once, without waiting for a signal.
    followCursor();
}

void CardGrid::setColumnWidthFor(const QString& field, int width)
{
    // Field names the grid does not show are ignored.
    const int c = m_fields.indexOf(field);
    if (c >= 0)
        setColumnWidth(c, width);
}

void CardGrid::showSortMark(const QStringList& terms)
{
    int section = -1;
    Qt::SortOrder order = Qt::AscendingOrder;
    if (!terms.isEmpty()) {
        // A first term of "[Year] DESC" gives the descending order and the column name "Year",
        // which is matched without regard to case; if no column matches, section stays -1 and the
        // mark is cleared.
        QString t = terms.first().trimmed();
        if (t.endsWith(QLatin1String(" DESC"), Qt::CaseInsensitive))
            order = Qt::DescendingOrder;
        t = t.section(QLatin1Char(' '), 0, 0);
        t.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
        for (int c = 0; c < m_fields.size(); ++c)
            if (m_fields[c].compare(t, Qt::CaseInsensitive) == 0)
                section = c;
    }
    horizontalHeader()->setSortIndicator(section, order);
}

void CardGrid::followCursor()
{
    // m_syncing is set here because setCurrentIndex calls currentChanged, which must not send the
    // move back to the set.
    if (!m_set || !m_model || m_syncing)
        return;
    m_syncing = true;
    // A closed set counts as having no row, so the selection is cleared.
    const int row = m_set->isOpen() ? m_set->recNo() : -1;
    if (row >= 0 && row < m_model->rowCount()) {
        // Keeps the column the user stood in; otherwise it uses the first column shown, and qMax
        // guards against a -1 index.
        const int column =
            currentIndex().isValid() ? currentIndex().column() : horizontalHeader()->logicalIndex(0);
        const QModelIndex i = m_model->index(row, qMax(0, column));
        selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(i);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void CardGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Moves the set only when the user chose a different row, not when followCursor made the
    // change.
    if (m_syncing || !m_set || !current.isValid() || current.row() == m_set->recNo())
        return;
    m_syncing = true;
    // Errors from moveTo go to warn when it is set; otherwise they are dropped.
    try {
        m_set->moveTo(current.row());
    } catch (const DataSetError& e) {
        if (warn)
            warn(e.message());
    }
    m_syncing = false;
}

QList<int> CardGrid::shownColumns() const
{
    QList<int> columns;
    const QHeaderView* h = horizontalHeader();
    // Walks the visual positions, so the order follows columns the user dragged.
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            columns << logical;
    }
    return columns;
}

QStringList CardGrid::shownFields() const
{
    QStringList f;
    for (int c : shownColumns())
        f << m_fields[c];
    return f;
}

QStringList CardGrid::shownTitles() const
{
    QStringList t;
    for (int c : shownColumns())
        t << m_model->headerData(c, Qt::Horizontal).toString();
    return t;
}

QString CardGrid::selectedRowsText() const
{
    if (!m_model)
        return {};
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    // With no selection the current row is used; rows are sorted so that the text follows model
    // order, not click order.
    if (rows.isEmpty() && currentIndex().isValid())
        rows << currentIndex().row();
    std::sort(rows.begin(), rows.end());
    const QList<int> columns = shownColumns();
    QStringList lines;
    for (int r : rows) {
        QStringList cells;
        for (int c : columns) {
            const QModelIndex i = m_model->index(r, c);
            const QVariant check = m_model->data(i, Qt::CheckStateRole);
            // Check-box columns come out as "1" or "0" instead of their display text.
            QString text = check.isValid()
                               ? (check.toInt() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0"))
                               : m_model->data(i).toString();
            // Tabs and line breaks become spaces so that each row stays one line with aligned
            // cells.
            text.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
            cells << text;
        }
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

void CardGrid::copyRows()
{
    QApplication::clipboard()->setText(selectedRowsText());
}

void CardGrid::exportCsv()
{
    if (!m_set || !saveFileName)
        return;
    QString path = saveFileName(this, AutoAccelerators::title(tr_(QStringLiteral("[GRIGLIA_ESPORTA]"))),
                                QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    // All or nothing: a full disk, a kill or Stop leaves any older file of that name as it was.
    ProgressWindow progress(tr_(QStringLiteral("[PROGRESS_EXPORT]")), tr_(QStringLiteral("[PROGRESS_STOP]")),
                            this);
    AtomicFile file(path);
    // begin and commit return an empty string on success, and each step runs only if the ones
    // before it succeeded. Stop is checked before commit, so a stopped export never replaces the
    // file.
    bool ok = file.begin().isEmpty();
    ok = ok && CsvExport::write(file, *m_set, shownFields(), shownTitles(), &progress);
    const bool stopped = progress.stopped();
    ok = ok && !stopped && file.commit().isEmpty();
    // Either way the message names the file.
    const QString key = stopped ? QStringLiteral("[MSG_ESPORTA_FERMATO]")
                        : ok    ? QStringLiteral("[MSG_ESPORTATO]")
                                : QStringLiteral("   [MSG_ESPORTA_ERRORE]   ");
    if (warn)
        warn(tr_(key) + QLatin1Char('\n') + QDir::toNativeSeparators(path));
}

void CardGrid::printRows()
{
    if (!m_model || !choosePrinter)
        return;
    QPrinter printer;
    // Landscape is only the starting choice; the printer dialog may change it.
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!choosePrinter(printer, this))
        return;
    // Prints only the shown columns, in their shown order, with the window's title.
    GridPrinter::print(*m_model, shownColumns(), window()->windowTitle(), printer);
}

void CardGrid::chooseSort()
{
    if (!m_set || !askSortTerms)
        return;
    // The dialog opens on the set's current terms. The grid does not sort the set itself: whoever
    // handles sortRequested does.
    const QStringList terms = askSortTerms(m_set->sortTerms());
    if (!terms.isEmpty())
        Q_EMIT sortRequested(terms);
}

void CardGrid::saveLayout(QSettings& settings) const
{
    QStringList items;
    const QHeaderView* h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        const int width = h->isSectionHidden(logical) ? h->sectionSize(logical) : columnWidth(logical);
        // Each column becomes "Name:120", with a leading '-' for a hidden one, so a saved layout
        // reads like "Name:120,-Year:60".
        items << (h->isSectionHidden(logical) ? QStringLiteral("-") : QString()) + m_fields[logical] +
                     QLatin1Char(':') + QString::number(width);
    }
    settings.setValue(kLayoutKey, items.join(QLatin1Char(',')));
}

void CardGrid::loadLayout(QSettings& settings)
{
    const QString text = settings.value(kLayoutKey).toString();
    if (text.isEmpty())
        return;
    QHeaderView* h = horizontalHeader();
    int visual = 0;
    // Entries take visual positions 0, 1, 2 and so on in their order; names that are unknown take
    // no position, and columns missing from the string come after the listed ones.
    for (const QString& item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QString name = item.section(QLatin1Char(':'), 0, 0).trimmed();
        const bool hidden = name.startsWith(QLatin1Char('-'));
        if (hidden)
            name.remove(0, 1);
        const int logical = m_fields.indexOf(name);
        if (logical < 0)
            continue; // a column this version does not have
        bool ok = false;
        const int width = item.section(QLatin1Char(':'), 1, 1).toInt(&ok);
        h->moveSection(h->visualIndex(logical), visual++);
        // A width that is unreadable or not positive leaves the column as it is; larger widths are
        // capped at 2000 pixels.
        if (ok && width > 0)
            h->resizeSection(logical, qMin(width, 2000));
        h->setSectionHidden(logical, hidden);
    }
    // Never every column hidden: the grid would be unusable.
    if (shownColumns().isEmpty())
        h->setSectionHidden(0, false);
}

void CardGrid::keyPressEvent(QKeyEvent* event)
{
    // Enter acts like a double click, asking for the card page instead of moving down a row.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT rowActivated();
        return;
    }
    // The copy shortcut puts the tab-separated rows on the clipboard.
    if (event->matches(QKeySequence::Copy)) {
        copyRows();
        return;
    }
    // Other keys keep QTableView's handling, which includes jumping by typed letters.
    QTableView::keyPressEvent(event);
}

void CardGrid::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu is built anew at each opening, so its check marks show the current columns and
    // ranking.
    QMenu menu(this);
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_COPIA]")), this, &CardGrid::copyRows);
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_TUTTE]")), this, &QTableView::selectAll);
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_NESSUNA]")), this,
                   [this] { selectionModel()->clearSelection(); });
    menu.addSeparator();
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_ESPORTA]")), this, &CardGrid::exportCsv);
    if (exportAllRequested)
        menu.addAction(tr_(QStringLiteral("[CSV_ESPORTA]")), this, [this] { exportAllRequested(); });
    if (importRequested)
        menu.addAction(tr_(QStringLiteral("[CSV_IMPORTA]")), this, [this] { importRequested(); });
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_STAMPA]")), this, &CardGrid::printRows);
    if (journalRequested) {
        QAction* journal = menu.addAction(tr_(QStringLiteral("[GIORNALE_SCHEDA]")), this, [this] { journalRequested(); });
        journal->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    }
    menu.addSeparator();
    QMenu* columns = menu.addMenu(tr_(QStringLiteral("[GRIGLIA_COLONNE]")));
    QHeaderView* h = horizontalHeader();
    for (int c = 0; c < m_fields.size(); ++c) {
        QAction* a = columns->addAction(m_model->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!h->isSectionHidden(c));
        connect(a, &QAction::toggled, this, [this, h, c](bool on) {
            // Turning off the last column shown is refused, so at least one column always stays
            // visible.
            if (!on && shownColumns().size() <= 1)
                return; // the last shown column stays
            h->setSectionHidden(c, !on);
        });
    }
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_ORDINA]")), this, &CardGrid::chooseSort);
    if (drinkFirstRequested) {
        QAction* drinkFirst = menu.addAction(tr_(QStringLiteral("[GRIGLIA_BERE_PRIMA]")));
        drinkFirst->setObjectName(QStringLiteral("actBerePrima"));
        drinkFirst->setCheckable(true);
        // Checked while the set keeps its ranked order.
        drinkFirst->setChecked(m_set && m_set->isRanked());
        connect(drinkFirst, &QAction::toggled, this, [this](bool on) { drinkFirstRequested(on); });
    }
    menu.addSeparator();
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_SALVA_LAYOUT]")), this, [this] {
        if (saveLayoutRequested)
            saveLayoutRequested();
    });
    menu.addAction(tr_(QStringLiteral("[GRIGLIA_CARICA_LAYOUT]")), this, [this] {
        if (loadLayoutRequested)
            loadLayoutRequested();
    });
    // Blocks until an item is chosen or the menu is closed; the actions are children of the menu
    // and go with it.
    menu.exec(event->globalPos());
}
