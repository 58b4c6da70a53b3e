#include "TfrmInOut.h"
#include "GuardedStep.h"

#include "ui_TfrmInOut.h"

#include "AutoAccelerators.h"
#include "CellarData.h"
#include "DataSetError.h"
#include "DataSetModel.h"
#include "Messenger.h"
#include "MovementReasons.h"
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSettings>

#include <algorithm>

namespace {
// Rows measured when the columns are fitted to what they show.
constexpr int kMeasuredRows = 50;

// The list's columns, in order; their titles are the fields' own caption keys.
// The stock beside the description: what a movement changes is in sight without scrolling.
const char* const listColumns[] = {"Descrizione", "Quantita",     "Anno",       "Produttore",
                                   "Gradi",       "Codice",       "Fornitore",  "Gruppo",
                                   "Composizione", "Tipologia",   "Collocazione", "Prezzo_Acq",
                                   "Prezzo_Ven",  "Scorta",       "Ultimo_carico", "Scadenza"};

QString bottles(const QLocale& locale, double n)
{
    return locale.toString(n, 'f', QLocale::FloatingPointShortest);
}
} // namespace

TfrmInOut::TfrmInOut(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmInOut>()), m_data(data), m_movement(data), m_reversal(data)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    ui->PrAcq->setDisplayFormat(QStringLiteral("0.00;;#"));
    ui->PrVen->setDisplayFormat(QStringLiteral("0.00;;#"));
    ui->Quant->setDisplayFormat(QStringLiteral("0;;#"));

    QStringList columns;
    for (const char* c : listColumns)
        columns << QLatin1String(c);
    m_model = new DataSetModel(&m_data.Schede(), columns, this);
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // The chosen card stays marked while the focus is in the boxes below.
    QPalette list = ui->DBGrid1->palette();
    list.setBrush(QPalette::Inactive, QPalette::Highlight, list.brush(QPalette::Active, QPalette::Highlight));
    list.setBrush(QPalette::Inactive, QPalette::HighlightedText,
                  list.brush(QPalette::Active, QPalette::HighlightedText));
    ui->DBGrid1->setPalette(list);

    m_data.inputs().ckdescrizione = [this] { return ui->ckdescrizione->text(); };

    connect(ui->ckdescrizione, &QLineEdit::textChanged, this,
            [this] { guard([this] { ckdescrizioneChange(); }); });
    // A bar-code scanner ends its code with Enter: with the card found, the quantity comes next.
    connect(ui->ckdescrizione, &QLineEdit::returnPressed, this, [this] {
        if (isCardChosen())
            ui->Quant->setFocus(Qt::TabFocusReason);
    });
    connect(ui->DBGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            guard([this, &index] { DBGrid1CellClick(index.row()); });
    });
    connect(ui->DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!m_syncing && current.isValid())
                    guard([this, &current] { cursorMovedInList(current.row()); });
            });
    connect(&m_data.Schede(), &DataSet::currentChanged, this, [this] { syncListToCursor(); });
    connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(ui->BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });

    FormCreate();
    setUpOperations();
    enterNoCardState();
}

TfrmInOut::~TfrmInOut()
{
    m_data.inputs().ckdescrizione = nullptr;
}

void TfrmInOut::FormCreate()
{
    // Windows scale through Qt's own high-DPI support, so there is no scaling step of our own.
    setWindowTitle(m_data.traduci(windowTitle()));
    ui->GroupBox2->setTitle(m_data.traduci(ui->GroupBox2->title()));
    m_model->setTranslator([this](const QString& text) { return m_data.traduci(text); });
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label3})
        label->setText(m_data.traduci(label->text()));
    for (QPushButton* button : {ui->BitBtn1, ui->BitBtn2})
        button->setText(m_data.traduci(button->text()));
    AutoAccelerators::assign({ui->GroupBox2, ui->Label1, ui->Label2, ui->Label3, ui->BitBtn1, ui->BitBtn2});

    ui->ckdescrizione->setAccessibleName(AutoAccelerators::plain(ui->GroupBox2->title()));
    ui->DBGrid1->setAccessibleName(AutoAccelerators::plain(windowTitle()));
    ui->PrAcq->setAccessibleName(AutoAccelerators::plain(ui->Label1->text()));
    ui->PrVen->setAccessibleName(AutoAccelerators::plain(ui->Label2->text()));
    ui->Quant->setAccessibleName(AutoAccelerators::plain(ui->Label3->text()));
    ui->BitBtn1->setAccessibleName(AutoAccelerators::plain(ui->BitBtn1->text()));
    ui->BitBtn2->setAccessibleName(AutoAccelerators::plain(ui->BitBtn2->text()));

    // Columns as wide as their titles and the first cards need, the description as wide as it was.
    QHeaderView* header = ui->DBGrid1->horizontalHeader();
    // The first cards, not the first thousand: every row measured is a row's values made and laid out.
    header->setResizeContentsPrecision(kMeasuredRows);
    ui->DBGrid1->resizeColumnsToContents();
    for (int i = 1; i < m_model->columnCount(); ++i)
        header->resizeSection(i, std::clamp(header->sectionSize(i), 48, 180));
    header->resizeSection(0, 228);

}

void TfrmInOut::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TfrmInOut::FormShow()
{
    m_closed = false;
    restorePlacement();
    m_data.setFilterMode(QLatin1Char('M'));
    m_data.Schede().setFiltered(true);
    ui->ckdescrizione->clear();
    if (m_data.Schede().isOpen())
        m_data.Schede().first();
    enterNoCardState();
    fillReasons();
    m_undoable = 0;
    ui->BtnAnnulla->setEnabled(false);
    m_status->clear();
    ui->ckdescrizione->setFocus(Qt::OtherFocusReason);
}

void TfrmInOut::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmInOut::FormClose()
{
    if (m_closed)
        return;
    m_closed = true;
    savePlacement();
    m_data.setFilterMode(QLatin1Char(' '));
    m_data.Schede().setFiltered(false);
}

void TfrmInOut::keyPressEvent(QKeyEvent* event)
{
    // Enter never makes a movement by itself: only a button does, by click, Space or accelerator.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmInOut::ckdescrizioneChange()
{
    DataSet& schede = m_data.Schede();
    if (!schede.isOpen())
        return;
    schede.first();
    if (schede.recordCount() == 1)
        chooseCurrentCard();
    else
        enterNoCardState();
}

void TfrmInOut::DBGrid1CellClick(int row)
{
    DataSet& schede = m_data.Schede();
    if (row < 0 || row >= schede.recordCount())
        return;
    schede.moveTo(row);
    chooseCurrentCard();
    ui->Quant->setFocus(Qt::MouseFocusReason);
    ui->Quant->selectAll();
}

// Keys and the list's own moves put the cursor on another card: the boxes follow that card, so
// that one card's prices are never written to another.
void TfrmInOut::cursorMovedInList(int row)
{
    DataSet& schede = m_data.Schede();
    if (row < 0 || row >= schede.recordCount())
        return;
    schede.moveTo(row);
    if (schede.current().rowId() != m_chosenRowId)
        chooseCurrentCard();
}

void TfrmInOut::syncListToCursor()
{
    const int row = m_data.Schede().recNo();
    m_syncing = true;
    if (row < 0)
        ui->DBGrid1->selectionModel()->clearCurrentIndex();
    else
        ui->DBGrid1->selectionModel()->setCurrentIndex(
            m_model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}

void TfrmInOut::chooseCurrentCard()
{
    DataSet& schede = m_data.Schede();
    if (schede.recNo() < 0) {
        enterNoCardState();
        return;
    }
    m_chosenRowId = schede.current().rowId();
    ui->PrAcq->setValue(schede.asFloat(QStringLiteral("Prezzo_Acq")));
    ui->PrVen->setValue(schede.asFloat(QStringLiteral("Prezzo_Ven")));
    ui->Quant->setValue(1);
    ui->BitBtn1->setEnabled(true);
    ui->BitBtn2->setEnabled(true);
}

void TfrmInOut::enterNoCardState()
{
    m_chosenRowId = 0;
    ui->PrAcq->setValue(0);
    ui->PrVen->setValue(0);
    ui->Quant->setValue(0);
    ui->BitBtn1->setEnabled(false);
    ui->BitBtn2->setEnabled(false);
}

// The cursor is the chosen card unless something moved it since; then the chosen card is looked up.
bool TfrmInOut::standOnChosenCard()
{
    DataSet& schede = m_data.Schede();
    if (!isCardChosen())
        return false;
    if (schede.recNo() >= 0 && schede.current().rowId() == m_chosenRowId)
        return true;
    for (int i = 0; i < schede.recordCount(); ++i) {
        if (schede.rowAt(i).rowId() == m_chosenRowId) {
            schede.moveTo(i);
            return true;
        }
    }
    enterNoCardState();
    return false;
}

void TfrmInOut::BitBtn1Click()
{
    guard([this] { makeMovement(StockMovement::Kind::Load); });
}

void TfrmInOut::BitBtn2Click()
{
    guard([this] { makeMovement(StockMovement::Kind::Unload); });
}

bool TfrmInOut::guard(const std::function<void()>& step)
{
    return runGuarded(m_data.messenger(), step);
}

void TfrmInOut::warn(const QString& text)
{
    if (Messenger* msg = m_data.messenger())
        msg->warning(text);
}

void TfrmInOut::makeMovement(StockMovement::Kind kind)
{
    if (!standOnChosenCard())
        return;
    StockMovement::Boxes boxes{ui->PrAcq->value(), ui->PrVen->value(), ui->Quant->value()};
    StockMovement::Outcome outcome;
    try {
        outcome = m_movement.make(kind, boxes, noteFor(kind));
    } catch (...) {
        // Nothing was stored; the boxes stay for another try, with the sale price the rule gave.
        ui->PrVen->setValue(boxes.prVen);
        throw;
    }
    switch (outcome) {
    case StockMovement::Outcome::NoQuantity:
        // The card stays chosen: only the quantity needs mending.
        warn(m_data.traduci(QStringLiteral("   [ERR_QUANTITA]   ")));
        ui->Quant->setFocus(Qt::OtherFocusReason);
        ui->Quant->selectAll();
        return;
    case StockMovement::Outcome::NotEnoughStock:
        // The stock as stored now, which another program may have changed since the list was read.
        warn(m_data.traduci(QStringLiteral("   [ERR_INSUFFICIENTI]   ")) + QLatin1Char('\n') +
             m_data.traduci(QStringLiteral("[ERR_GIACENZA_ORA] ")) +
             locale().toString(m_movement.storedStock(), 'f', QLocale::FloatingPointShortest));
        break;
    case StockMovement::Outcome::CardGone:
        warn(m_data.traduci(QStringLiteral("   [ERR_SCHEDA_SPARITA]   ")));
        enterNoCardState();
        break;
    case StockMovement::Outcome::Done: {
        // The card as stored now, after this movement and any other program's.
        const DataSet& card = m_data.Schede();
        QString wine = card.asString(QStringLiteral("Descrizione"));
        if (!card.asString(QStringLiteral("Anno")).trimmed().isEmpty())
            wine += QLatin1Char(' ') + card.asString(QStringLiteral("Anno"));
        m_status->setText(m_data.traduci(kind == StockMovement::Kind::Load ? QStringLiteral("[ESITO_CARICO]")
                                                                         : QStringLiteral("[ESITO_SCARICO]"))
                              .arg(bottles(locale(), boxes.quant), wine,
                                   bottles(locale(), card.asFloat(QStringLiteral("Quantita")))));
        // A screen reader hears it with the undo it belongs to.
        ui->BtnAnnulla->setAccessibleDescription(m_status->text());
        ui->PrVen->setValue(boxes.prVen);
        enterNoCardState();
        m_undoable = m_movement.lastJournalId();
        ui->BtnAnnulla->setEnabled(m_undoable != 0);
        break;
    }
    }
    ui->ckdescrizione->clear();
    ui->ckdescrizione->setFocus(Qt::OtherFocusReason);
}

void TfrmInOut::setUpOperations()
{
    for (QLabel* label : {ui->LabelMotivo, ui->LabelNota})
        label->setText(m_data.traduci(label->text()));
    ui->BtnAnnulla->setText(m_data.traduci(ui->BtnAnnulla->text()));
    AutoAccelerators::assign({ui->GroupBox2, ui->Label1, ui->Label2, ui->Label3, ui->BitBtn1, ui->BitBtn2,
                              ui->LabelMotivo, ui->LabelNota, ui->BtnAnnulla});
    ui->Motivo->setAccessibleName(AutoAccelerators::plain(ui->LabelMotivo->text()));
    ui->Nota->setAccessibleName(AutoAccelerators::plain(ui->LabelNota->text()));
    ui->BtnAnnulla->setAccessibleName(AutoAccelerators::plain(ui->BtnAnnulla->text()));
    ui->BtnAnnulla->setEnabled(false);
    connect(ui->BtnAnnulla, &QPushButton::clicked, this, [this] { undoLastMovement(); });
    // What was just done, right beside the undo of it.
    m_status = new QLabel(ui->Panel1);
    m_status->setObjectName(QStringLiteral("Esito"));
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_status->setAccessibleName(m_data.traduci(QStringLiteral("[ESITO]")));
    ui->panelLayout->removeWidget(ui->BtnAnnulla);
    auto* row = new QHBoxLayout;
    row->addWidget(m_status, 1);
    row->addWidget(ui->BtnAnnulla);
    ui->panelLayout->addLayout(row, 3, 0, 1, 3);
    fillReasons();
    // As large as it needs and the screen allows; the user's size is kept.
    const QSize wanted = sizeHint().expandedTo(QSize(600, 480));
    setMinimumSize(minimumSizeHint());
    QSize start = wanted;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        start = start.boundedTo(screen->availableSize() - QSize(0, 40));
    resize(start);
}

QString TfrmInOut::statusText() const
{
    return m_status->text();
}

// The cellar's list may have changed in the maintenance window since the last opening.
void TfrmInOut::fillReasons()
{
    const QString kept = ui->Motivo->currentData().toString();
    QStringList keys;
    try {
        keys = m_data.DB().isOpen() ? MovementReasons::load(m_data.DB()) : MovementReasons::builtInKeys();
    } catch (const DataSetError&) {
        keys = MovementReasons::builtInKeys();
    }
    ui->Motivo->clear();
    ui->Motivo->addItem(m_data.traduci(QStringLiteral("[MOTIVO_NESSUNO]")), QString());
    const auto traduci = [this](const QString& text) { return m_data.traduci(text); };
    for (const QString& key : keys)
        ui->Motivo->addItem(MovementReasons::displayName(key, traduci), key);
    ui->Motivo->setCurrentIndex(std::max(0, ui->Motivo->findData(kept)));
}

// A load's reason is no reason to leave; its note is the supplier's invoice. Both stay in the boxes
// for the next movement of the run.
MovementNote TfrmInOut::noteFor(StockMovement::Kind kind) const
{
    MovementNote note;
    if (kind == StockMovement::Kind::Unload)
        note.reason = ui->Motivo->currentData().toString();
    note.note = ui->Nota->text().trimmed();
    return note;
}

void TfrmInOut::undoLastMovement()
{
    if (!m_undoable)
        return;
    Messenger* msg = m_data.messenger();
    if (!msg || !msg->question(m_data.traduci(QStringLiteral("[CONFERMA_STORNO]"))))
        return;
    guard([this] {
        const MovementReversal::Outcome outcome = m_reversal.reverse(m_undoable);
        if (outcome != MovementReversal::Outcome::Done &&
            outcome != MovementReversal::Outcome::AlreadyReversed) {
            warn(m_reversal.message(outcome, [this](double v) {
                return locale().toString(v, 'f', QLocale::FloatingPointShortest);
            }));
            return;
        }
        if (outcome == MovementReversal::Outcome::AlreadyReversed)
            warn(m_reversal.message(outcome, {}));
        else
            m_status->setText(m_data.traduci(QStringLiteral("[ESITO_STORNATO]")));
        m_undoable = 0;
        ui->BtnAnnulla->setEnabled(false);
        ui->ckdescrizione->setFocus(Qt::OtherFocusReason);
    });
}

void TfrmInOut::restorePlacement()
{
    // A folder or pipe under the name would block the settings reader (the main window tells).
    if (WindowPlacement::fileUsable(QStringLiteral("form.ini"))) {
        QSettings settings(QStringLiteral("form.ini"), QSettings::IniFormat);
        settings.beginGroup(QStringLiteral("INOUT"));
        const QPoint stored(settings.value(QStringLiteral("Left"), -1).toInt(),
                            settings.value(QStringLiteral("Top"), -1).toInt());
        // A placement from another screen arrangement would put the window out of reach.
        if (settings.contains(QStringLiteral("Width")))
            resize(QSize(settings.value(QStringLiteral("Width")).toInt(), settings.value(QStringLiteral("Height")).toInt())
                       .expandedTo(minimumSize()));
        if (settings.contains(QStringLiteral("Left")) && QGuiApplication::screenAt(stored + QPoint(20, 20))) {
            const QRect placed = WindowPlacement::clampToScreens(QRect(stored, size()), minimumSize());
            move(placed.topLeft());
            resize(placed.size());
            return;
        }
    }
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen)
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmInOut::savePlacement()
{
    if (!WindowPlacement::fileUsable(QStringLiteral("form.ini")))
        return;
    QSettings settings(QStringLiteral("form.ini"), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("INOUT"));
    const QRect at = WindowPlacement::clampToScreens(QRect(pos(), size()), minimumSize());
    settings.setValue(QStringLiteral("Left"), at.x());
    settings.setValue(QStringLiteral("Top"), at.y());
    settings.setValue(QStringLiteral("Width"), at.width());
    settings.setValue(QStringLiteral("Height"), at.height());
}
