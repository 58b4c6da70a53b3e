/*
 * Drives the purchase-orders dialog over a PurchaseOrders object and two item models. refresh()
 * asks PurchaseOrders for the proposal and the open orders, keeps them in m_proposed and m_open,
 * and rebuilds both views from those vectors. Every row carries the indexes of its order and line
 * in the vector behind it, so actions find their data through the current row. Any action that
 * changes the database calls refresh() again, which replaces both vectors. For that reason,
 * actions copy the order and line before acting, and afterwards reselect them by ID rather than by
 * position.
 */
#include "TOrdersForm.h"

#include "ui_TOrdersForm.h"

#include "AutoAccelerators.h"
#include "CellarData.h"
#include "DataSetError.h"
#include "Messenger.h"

#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QSaveFile>
#include <QShowEvent>
#include <QStandardItemModel>

namespace {
// Column order of the proposal table; PQuantity is the only column whose item is left editable.
enum ProposedColumn { PSupplier, PCode, PDescription, PVintage, PQuantity, PPrice, PColumnCount };
// Translation keys, passed through traduci when the headers are built; the array is indexed by
// ProposedColumn, so the two must keep the same order.
const char* const kProposedTitles[PColumnCount] = {"[FORNITORE]", "[CODICE]",   "[DESCRIZIONE]",
                                                   "[ANNO]",      "[QUANTITA]", "[PREZZO_ACQUISTO]"};
// In the open-orders tree, line rows use all six columns, while an order row only shows its note
// in the first column, spanned across the rest.
enum OpenColumn { OOrder, ODescription, OVintage, OOrdered, OReceived, OOpen, OColumnCount };
const char* const kOpenTitles[OColumnCount] = {"[CODICE]",       "[DESCRIZIONE]",   "[ANNO]",
                                               "[ORD_ORDINATA]", "[ORD_RICEVUTA]", "[ORD_APERTA]"};
// Where a row of either list comes from: the order's place in its list and the line's (-1: the
// order itself).
constexpr int OrderRole = Qt::UserRole + 1;
constexpr int LineRole = Qt::UserRole + 2;

// Twelve significant digits in 'g' form drop trailing zeros and rounding noise: 6 shows as "6",
// 2.5 as "2.5", and 0.1 + 0.2 as "0.3".
QString bottles(double n)
{
    return QString::number(n, 'g', 12);
}

// The caller appends the returned item to a model, which then owns it.
QStandardItem* readOnly(const QString& text, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setTextAlignment(align);
    return item;
}
} // namespace

TOrdersForm::TOrdersForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TOrdersForm>()), m_data(data), m_orders(data)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    // A local lambda that shadows QObject::tr, so every caption goes through the cellar's traduci
    // instead of Qt's translator.
    const auto tr = [this](const QString& text) { return m_data.traduci(text); };
    setWindowTitle(AutoAccelerators::plain(tr(windowTitle())));
    const QList<QLabel*> labels{ui->LabelProposte, ui->LabelAperti};
    for (QLabel* label : labels)
        label->setText(AutoAccelerators::plain(tr(label->text())));
    const QList<QPushButton*> buttons{ui->BtnSalva,  ui->BtnRicevi,  ui->BtnRiceviTutto,
                                      ui->BtnStampa, ui->BtnEsporta, ui->BtnChiudi};
    for (QPushButton* button : buttons)
        button->setText(AutoAccelerators::plain(tr(button->text())));
    // assign receives the labels and buttons only after their texts are translated and stripped
    // with plain.
    AutoAccelerators::assign({ui->LabelProposte, ui->BtnSalva, ui->LabelAperti, ui->BtnRicevi,
                              ui->BtnRiceviTutto, ui->BtnStampa, ui->BtnEsporta, ui->BtnChiudi});
    for (QLabel* label : labels)
        label->buddy()->setAccessibleName(AutoAccelerators::plain(label->text()));
    for (QPushButton* button : buttons)
        button->setAccessibleName(AutoAccelerators::plain(button->text()));
    ui->Esito->setAccessibleName(windowTitle());

    m_proposedModel = new QStandardItemModel(this);
    QStringList titles;
    for (const char* key : kProposedTitles)
        titles << AutoAccelerators::plain(tr(QLatin1String(key)));
    m_proposedModel->setHorizontalHeaderLabels(titles);
    ui->Proposte->setModel(m_proposedModel);
    ui->Proposte->verticalHeader()->hide();
    // Row height is the font height plus 8 pixels.
    ui->Proposte->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    ui->Proposte->horizontalHeader()->setSectionResizeMode(PDescription, QHeaderView::Stretch);
    // The quantity is what the user changes; typing over it starts at once.
    ui->Proposte->setEditTriggers(QAbstractItemView::AllEditTriggers);

    m_openModel = new QStandardItemModel(this);
    titles.clear();
    for (const char* key : kOpenTitles)
        titles << AutoAccelerators::plain(tr(QLatin1String(key)));
    m_openModel->setHorizontalHeaderLabels(titles);
    ui->Aperti->setModel(m_openModel);
    ui->Aperti->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->Aperti->header()->setSectionResizeMode(ODescription, QHeaderView::Stretch);
    // With this off, the description column is the only one that stretches, and the last column
    // keeps its fitted width.
    ui->Aperti->header()->setStretchLastSection(false);

    connect(ui->BtnSalva, &QPushButton::clicked, this, [this] { saveProposed(); });
    connect(ui->BtnRicevi, &QPushButton::clicked, this, [this] { receiveLine(); });
    connect(ui->BtnRiceviTutto, &QPushButton::clicked, this, [this] { receiveOrder(); });
    connect(ui->BtnStampa, &QPushButton::clicked, this, [this] { printOrder(); });
    connect(ui->BtnEsporta, &QPushButton::clicked, this, [this] { exportOrder(); });
    connect(ui->BtnChiudi, &QPushButton::clicked, this, &QDialog::accept);
    // Only a child index is a line row, so activating an order row does nothing.
    connect(ui->Aperti, &QTreeView::activated, this, [this](const QModelIndex& index) {
        if (index.parent().isValid())
            receiveLine();
    });

    // Default seams that open real Qt dialogs; tests assign their own functions over these.
    saveFileName = [](QWidget* parent, const QString& title, const QString& suggested, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, suggested, filter);
    };
    askQuantity = [](QWidget* parent, const QString& title, const QString& label,
                     double open) -> std::optional<double> {
        bool ok = false;
        // The dialog starts at the open quantity and cannot go below 0 or above it. With 3 open,
        // the accepted range is 0 to 3, with two decimals. Cancel returns nullopt.
        const double n = QInputDialog::getDouble(parent, title, label, open, 0, open, 2, &ok);
        return ok ? std::optional<double>(n) : std::nullopt;
    };
}

TOrdersForm::~TOrdersForm() = default;

void TOrdersForm::showEvent(QShowEvent* event)
{
    // A non-spontaneous show comes from the program calling show(). The lists are reloaded each
    // time the dialog is opened, but not when the window system merely re-exposes it.
    if (!event->spontaneous()) {
        ui->Esito->clear();
        refresh();
        ui->Proposte->setFocus(Qt::OtherFocusReason);
    }
    QDialog::showEvent(event);
}

QString TOrdersForm::text(const char* key) const
{
    return m_data.traduci(QLatin1String(key));
}

// When a call throws, the vectors not yet reached keep their previous contents. For example, if
// propose succeeds and openOrders throws, new proposals appear beside the old open orders. Both
// views are rebuilt either way.
void TOrdersForm::refresh()
{
    try {
        m_orders.ensureTables();
        m_proposed = m_orders.propose();
        m_open = m_orders.openOrders();
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    fillProposed();
    fillOpen();
}

// The roles store indexes into m_proposed, which saveProposed uses to carry typed quantities back
// into a copy. The total sums the proposed quantities, not anything the user has typed.
void TOrdersForm::fillProposed()
{
    m_proposedModel->removeRows(0, m_proposedModel->rowCount());
    double total = 0;
    for (int o = 0; o < m_proposed.size(); ++o) {
        const PurchaseOrders::Order& order = m_proposed[o];
        const QString supplier =
            order.supplier.isEmpty() ? text("[ORD_SENZA_FORNITORE]") : order.supplier;
        for (int l = 0; l < order.lines.size(); ++l) {
            const PurchaseOrders::Line& line = order.lines[l];
            QList<QStandardItem*> row{readOnly(supplier), readOnly(line.codice), readOnly(line.descrizione),
                                      readOnly(line.anno)};
            // Storing a double under EditRole gives the view's default delegate a numeric editor
            // for this cell.
            auto* quantity = new QStandardItem;
            quantity->setData(line.quantity, Qt::EditRole);
            quantity->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row << quantity
                << readOnly(QString::number(line.price, 'f', 2), Qt::AlignRight | Qt::AlignVCenter);
            // The roles are set on the first column only; readers go to column 0 to find them.
            row[0]->setData(o, OrderRole);
            row[0]->setData(l, LineRole);
            m_proposedModel->appendRow(row);
            total += line.quantity;
        }
    }
    ui->Proposte->resizeColumnsToContents();
    ui->Proposte->horizontalHeader()->setSectionResizeMode(PDescription, QHeaderView::Stretch);
    // The text gets the order count as %1 and the total bottles as %2.
    ui->TotaleProposte->setText(m_proposed.isEmpty()
                                    ? text("[ORD_NESSUNA_PROPOSTA]")
                                    : text("[ORD_PROPOSTE_N]").arg(m_proposed.size()).arg(bottles(total)));
    ui->BtnSalva->setEnabled(!m_proposed.isEmpty());
}

// Builds a two-level tree: one top row per open order, with its lines as children. The head row is
// padded with empty items to the full column count, so that every column exists on the top level.
void TOrdersForm::fillOpen()
{
    m_openModel->removeRows(0, m_openModel->rowCount());
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    for (int o = 0; o < m_open.size(); ++o) {
        const PurchaseOrders::Order& order = m_open[o];
        QStandardItem* head = readOnly(m_orders.noteFor(order));
        head->setData(o, OrderRole);
        // A LineRole of -1 marks the order row itself; currentLine rejects it as out of range.
        head->setData(-1, LineRole);
        QList<QStandardItem*> headRow{head};
        for (int c = 1; c < OColumnCount; ++c)
            headRow << readOnly(QString());
        for (int l = 0; l < order.lines.size(); ++l) {
            const PurchaseOrders::Line& line = order.lines[l];
            QList<QStandardItem*> row{readOnly(line.codice), readOnly(line.descrizione), readOnly(line.anno),
                                      readOnly(bottles(line.quantity), right),
                                      readOnly(bottles(line.received), right),
                                      readOnly(bottles(line.open()), right)};
            row[0]->setData(o, OrderRole);
            row[0]->setData(l, LineRole);
            head->appendRow(row);
        }
        m_openModel->appendRow(headRow);
        ui->Aperti->setFirstColumnSpanned(o, QModelIndex(), true);
    }
    ui->Aperti->expandAll();
    for (int c = 0; c < OColumnCount; ++c)
        if (c != ODescription)
            ui->Aperti->resizeColumnToContents(c);
    const bool any = !m_open.isEmpty();
    for (QPushButton* button : {ui->BtnRicevi, ui->BtnRiceviTutto, ui->BtnStampa, ui->BtnEsporta})
        button->setEnabled(any);
    // A current row is picked when none exists, so the action buttons enabled above have something
    // to act on.
    if (any && !ui->Aperti->currentIndex().isValid())
        ui->Aperti->setCurrentIndex(m_openModel->index(0, 0));
}

// Searches m_open by database ID, not by position. It returns false when the order is no longer
// open, for example after every line of it has been received, and the selection is then left as it
// was.
bool TOrdersForm::select(qint64 order, qint64 line)
{
    for (int o = 0; o < m_open.size(); ++o) {
        if (m_open[o].id != order)
            continue;
        const QModelIndex head = m_openModel->index(o, 0);
        if (!line) {
            ui->Aperti->setCurrentIndex(head);
            return true;
        }
        for (int l = 0; l < m_open[o].lines.size(); ++l)
            if (m_open[o].lines[l].id == line) {
                ui->Aperti->setCurrentIndex(m_openModel->index(l, 0, head));
                return true;
            }
    }
    return false;
}

// The returned pointer points into m_open and is only valid until the next refresh() replaces that
// vector.
const PurchaseOrders::Order* TOrdersForm::currentOrder() const
{
    QModelIndex index = ui->Aperti->currentIndex();
    if (!index.isValid())
        return nullptr;
    index = index.sibling(index.row(), 0);
    const int o = index.data(OrderRole).toInt();
    return o >= 0 && o < m_open.size() ? &m_open[o] : nullptr;
}

// On an order row this returns nullptr, because its LineRole of -1 fails the range check.
const PurchaseOrders::Line* TOrdersForm::currentLine() const
{
    const PurchaseOrders::Order* order = currentOrder();
    if (!order)
        return nullptr;
    const QModelIndex index = ui->Aperti->currentIndex();
    const int l = index.sibling(index.row(), 0).data(LineRole).toInt();
    return l >= 0 && l < order->lines.size() ? &order->lines[l] : nullptr;
}

// The proposal is copied so edits never touch m_proposed. A cell whose text does not convert to a
// number counts as 0.
void TOrdersForm::saveProposed()
{
    // What the user typed over the proposal: nothing, or less than one bottle, leaves the line out.
    QVector<PurchaseOrders::Order> orders = m_proposed;
    for (int r = 0; r < m_proposedModel->rowCount(); ++r) {
        const QStandardItem* first = m_proposedModel->item(r, PSupplier);
        const int o = first->data(OrderRole).toInt();
        const int l = first->data(LineRole).toInt();
        bool ok = false;
        const double typed = m_proposedModel->item(r, PQuantity)->data(Qt::EditRole).toDouble(&ok);
        orders[o].lines[l].quantity = ok ? typed : 0;
    }
    QVector<qint64> saved;
    try {
        // An order is saved only when at least one of its lines is above zero; if every line of a
        // supplier was typed as 0, no order is made for it.
        for (const PurchaseOrders::Order& order : orders) {
            bool any = false;
            for (const PurchaseOrders::Line& line : order.lines)
                any = any || line.quantity > 0;
            if (any)
                saved << m_orders.save(order);
        }
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    // The first saved order is selected after the reload. The count is reported even when it is
    // zero.
    refresh();
    if (!saved.isEmpty())
        select(saved.first());
    report(text("[ORD_SALVATI]").arg(saved.size()));
}

// Done and NoQuantity return an empty text, so callers warn about nothing. MoreThanOpen quotes the
// open quantity from the line as it was read before the receipt.
QString TOrdersForm::receiptProblem(PurchaseOrders::Receipt receipt, const PurchaseOrders::Line& line) const
{
    switch (receipt) {
    case PurchaseOrders::Receipt::Done:
    case PurchaseOrders::Receipt::NoQuantity:
        return QString();
    case PurchaseOrders::Receipt::NothingOpen:
        return text("[ORD_NIENTE_APERTO]");
    case PurchaseOrders::Receipt::MoreThanOpen:
        return text("[ORD_TROPPI]").arg(bottles(line.open()));
    case PurchaseOrders::Receipt::CardGone:
        return text("[ORD_SCHEDA_SPARITA]").arg(line.descrizione);
    }
    return QString();
}

void TOrdersForm::receiveLine()
{
    const PurchaseOrders::Line* current = currentLine();
    if (!current) {
        warn(text("[ORD_SCEGLI_RIGA]"));
        return;
    }
    // Copies are taken here because refresh() below replaces m_open, which would leave the
    // pointers dangling.
    const PurchaseOrders::Order order = *currentOrder();
    const PurchaseOrders::Line line = *current;
    const QString what = line.descrizione + (line.anno.isEmpty() ? QString() : QLatin1Char(' ') + line.anno);
    const std::optional<double> quantity =
        askQuantity(this, windowTitle(), text("[ORD_QUANTO]").arg(what, bottles(line.open())), line.open());
    // Written as !(x > 0), so a NaN is turned away together with zero and negative values.
    if (!quantity || !(*quantity > 0))
        return;
    try {
        const PurchaseOrders::Receipt receipt = m_orders.receive(line.id, *quantity);
        const QString problem = receiptProblem(receipt, line);
        if (!problem.isEmpty())
            warn(problem);
        refresh();
        // After a full receipt the line may still exist, or its order may have closed. The code
        // tries the line first, then the order; if the order has closed, neither is found.
        if (!select(order.id, line.id))
            select(order.id);
        if (receipt == PurchaseOrders::Receipt::Done)
            report(text("[ORD_RICEVUTO]").arg(bottles(*quantity), what));
    } catch (const DataSetError& e) {
        warn(e.message());
        // The reload shows whatever the failed call may already have changed.
        refresh();
    }
}

void TOrdersForm::receiveOrder()
{
    const PurchaseOrders::Order* current = currentOrder();
    if (!current) {
        warn(text("[ORD_SCEGLI]"));
        return;
    }
    // Copied for the same reason as in receiveLine. ask returns false when no messenger exists,
    // and then nothing is received.
    const PurchaseOrders::Order order = *current;
    if (!ask(text("[ORD_CONFERMA_TUTTO]").arg(order.id)))
        return;
    double loaded = 0;
    QStringList problems;
    try {
        // Line by line, each with its own load: a line another workstation received meanwhile is
        // reported and the others still come in.
        for (const PurchaseOrders::Line& line : order.lines) {
            // Lines already complete are skipped rather than sent as NothingOpen.
            if (line.open() <= 0)
                continue;
            const PurchaseOrders::Receipt receipt = m_orders.receive(line.id, line.open());
            // The total adds each line's open quantity from the copy. For lines open for 3 and 6
            // bottles, a clean pass reports 9.
            if (receipt == PurchaseOrders::Receipt::Done)
                loaded += line.open();
            else if (!receiptProblem(receipt, line).isEmpty())
                problems << line.descrizione + QStringLiteral(": ") + receiptProblem(receipt, line);
        }
    } catch (const DataSetError& e) {
        // An exception ends the loop; receipts made before it stay in the journal.
        problems << e.message();
    }
    refresh();
    if (!problems.isEmpty())
        warn(problems.join(QLatin1Char('\n')));
    report(text("[ORD_RICEVUTO_TUTTO]").arg(order.id).arg(bottles(loaded)));
}

void TOrdersForm::printOrder()
{
    const PurchaseOrders::Order* order = currentOrder();
    if (!order) {
        warn(text("[ORD_SCEGLI]"));
        return;
    }
    // When no preview function is set, the report is not built at all.
    if (showReport)
        showReport(PurchaseOrders::print(*order, [this](const QString& text) { return m_data.traduci(text); }));
}

void TOrdersForm::exportOrder()
{
    const PurchaseOrders::Order* order = currentOrder();
    if (!order) {
        warn(text("[ORD_SCEGLI]"));
        return;
    }
    const QByteArray bytes = PurchaseOrders::csv(*order);
    // The suggested name carries the order ID, for example ordine_12.csv in the home folder.
    const QString suggested = QDir::home().filePath(QStringLiteral("ordine_%1.csv").arg(order->id));
    const QString path = saveFileName(this, AutoAccelerators::title(ui->BtnEsporta->text()), suggested,
                                      QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    // Written beside and renamed at the end: a full disk leaves the old file, not half a new one.
    QSaveFile file(path);
    // A short write counts as a failure too, and then commit is never reached.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        warn(QDir::toNativeSeparators(path) + QLatin1Char('\n') + file.errorString());
        return;
    }
    report(text("[ORD_SCRITTO]").arg(QDir::toNativeSeparators(path)));
}

void TOrdersForm::report(const QString& text)
{
    ui->Esito->setText(text);
}

// Without a messenger, warnings are dropped.
void TOrdersForm::warn(const QString& text)
{
    if (Messenger* msg = m_data.messenger())
        msg->warning(text);
}

bool TOrdersForm::ask(const QString& text)
{
    Messenger* msg = m_data.messenger();
    return msg && msg->question(text);
}
