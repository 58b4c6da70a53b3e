/*
 * Shows the cellar journal in a grid and lets the user reverse one movement from it. The filter
 * widgets feed filter(). refresh() reads at most JournalQuery::kLimit rows into m_rows and
 * rebuilds the model from them. chosenChanged() then enables the reversal button from the links of
 * the current row. m_rows and the model share row indexes, so a grid row maps straight to its
 * journal row. m_filling is raised while code changes widgets itself, so their change signals do
 * not start a reading for each step.
 */
#include "TJournalForm.h"

#include "ui_TJournalForm.h"

#include "AutoAccelerators.h"
#include "CellarData.h"
#include "DataSetError.h"
#include "Messenger.h"
#include "MovementReasons.h"

#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QStandardItemModel>

namespace {
// Grid columns and their caption keys.
const char* const kColumns[] = {"[NUMERO]",         "[DATA]",   "[CAUSALE]",        "[CODICE]",
                                "[DESCRIZIONE]",    "[ANNO]",   "[QUANTITA]",       "[PREZZO_ACQUISTO]",
                                "[PREZZO_VENDITA]", "[MOTIVO]", "[NOTA_MOVIMENTO]", "[STORNO]"};
} // namespace

TJournalForm::TJournalForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TJournalForm>()), m_data(data), m_reversal(data)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    // Each caption is passed through the cellar's translator and stripped with plain(). assign()
    // then hands out accelerators over all the labels and buttons together.
    const auto tr = [this](const QString& text) { return m_data.traduci(text); };
    setWindowTitle(tr(windowTitle()));
    for (QLabel* label : {ui->LabelCodice, ui->LabelDa, ui->LabelA, ui->LabelCausale, ui->LabelMotivo})
        label->setText(AutoAccelerators::plain(tr(label->text())));
    for (QPushButton* button : {ui->BtnStorna, ui->BtnChiudi})
        button->setText(AutoAccelerators::plain(tr(button->text())));
    AutoAccelerators::assign({ui->LabelCodice, ui->LabelDa, ui->LabelA, ui->LabelCausale, ui->LabelMotivo,
                              ui->BtnStorna, ui->BtnChiudi});
    // Accessible names reuse the label texts without accelerator marks. The date boxes give the
    // same name to their inner line edit as well.
    ui->Codice->setAccessibleName(AutoAccelerators::plain(ui->LabelCodice->text()));
    ui->DaData->setAccessibleName(AutoAccelerators::plain(ui->LabelDa->text()));
    ui->DaData->lineEdit()->setAccessibleName(ui->DaData->accessibleName());
    ui->AData->setAccessibleName(AutoAccelerators::plain(ui->LabelA->text()));
    ui->AData->lineEdit()->setAccessibleName(ui->AData->accessibleName());
    ui->Causale->setAccessibleName(AutoAccelerators::plain(ui->LabelCausale->text()));
    ui->Motivo->setAccessibleName(AutoAccelerators::plain(ui->LabelMotivo->text()));
    ui->Griglia->setAccessibleName(windowTitle());
    ui->BtnStorna->setAccessibleName(AutoAccelerators::plain(ui->BtnStorna->text()));
    ui->BtnChiudi->setAccessibleName(AutoAccelerators::plain(ui->BtnChiudi->text()));
    ui->DaData->setCalendarHint(tr(QStringLiteral("[HINT_CALENDARIO]")));
    ui->AData->setCalendarHint(tr(QStringLiteral("[HINT_CALENDARIO]")));

    // Header captions are built from kColumns in order, so the column indexes used in refresh()
    // must match that array.
    m_model = new QStandardItemModel(this);
    QStringList titles;
    for (const char* key : kColumns)
        titles << AutoAccelerators::plain(tr(QLatin1String(key)));
    m_model->setHorizontalHeaderLabels(titles);
    ui->Griglia->setModel(m_model);
    ui->Griglia->verticalHeader()->hide();
    // Each row is one text line high plus 6 pixels.
    ui->Griglia->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    ui->Griglia->horizontalHeader()->setStretchLastSection(true);

    // The empty data of the first entry means no filter on cause. "C" and "S" match the letters
    // stored in the journal's cause column.
    ui->Causale->addItem(tr(QStringLiteral("[TUTTI]")), QString());
    ui->Causale->addItem(AutoAccelerators::plain(tr(QStringLiteral("[CARICO]"))), QStringLiteral("C"));
    ui->Causale->addItem(AutoAccelerators::plain(tr(QStringLiteral("[SCARICO]"))), QStringLiteral("S"));

    // Every filter change reads the journal again, unless m_filling shows that the change comes
    // from code.
    const auto again = [this] {
        if (!m_filling)
            refresh();
    };
    // Typing a code drops any card ID set by showCard(), so the filter then goes by the typed code
    // alone.
    connect(ui->Codice, &QLineEdit::textChanged, this, [this, again] {
        m_cardId = 0;
        again();
    });
    connect(ui->DaData, &DateBox::dateChanged, this, again);
    connect(ui->AData, &DateBox::dateChanged, this, again);
    connect(ui->Causale, &QComboBox::currentIndexChanged, this, again);
    connect(ui->Motivo, &QComboBox::currentIndexChanged, this, again);
    connect(ui->Griglia->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { chosenChanged(); });
    connect(ui->BtnStorna, &QPushButton::clicked, this, [this] { reverseChosen(); });
    connect(ui->BtnChiudi, &QPushButton::clicked, this, &QDialog::accept);
    // The context menu offers the same reversal as the button and is enabled only when the button
    // is.
    connect(ui->Griglia, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* reverse = menu.addAction(ui->BtnStorna->text(), this, [this] { reverseChosen(); });
        reverse->setEnabled(ui->BtnStorna->isEnabled());
        menu.exec(ui->Griglia->viewport()->mapToGlobal(at));
    });
    // Starts with the button disabled, because no row is current yet.
    chosenChanged();
}

TJournalForm::~TJournalForm() = default;

void TJournalForm::showEvent(QShowEvent* event)
{
    // Only a show asked for by the program, not one sent by the window system, reloads the reason
    // list and the rows. This way reasons edited elsewhere appear the next time the dialog opens.
    if (!event->spontaneous()) {
        fillChoices();
        refresh();
    }
    QDialog::showEvent(event);
}

void TJournalForm::fillChoices()
{
    // Clearing and refilling the combo fires currentIndexChanged. m_filling keeps each of those
    // signals from reading the journal.
    m_filling = true;
    const QString kept = ui->Motivo->currentData().toString();
    ui->Motivo->clear();
    ui->Motivo->addItem(m_data.traduci(QStringLiteral("[TUTTI]")), QString());
    // The built-in keys stay in use when the cellar's own list cannot be read.
    QStringList keys = MovementReasons::builtInKeys();
    try {
        keys = MovementReasons::load(m_data.DB());
    } catch (const DataSetError&) {
    }
    const auto tr = [this](const QString& text) { return m_data.traduci(text); };
    for (const QString& key : keys)
        ui->Motivo->addItem(MovementReasons::displayName(key, tr), key);
    // A kept reason that is no longer listed gives -1 from findData. That is clamped to 0, the
    // "all" entry.
    ui->Motivo->setCurrentIndex(std::max(0, ui->Motivo->findData(kept)));
    m_filling = false;
}

void TJournalForm::showCard(const QString& code, qint64 cardId)
{
    // setText fires textChanged, whose handler clears m_cardId, so the ID must be set after it.
    // m_filling stops that handler from reading.
    m_filling = true;
    ui->Codice->setText(code);
    m_filling = false;
    // The card ID filters only when no code is given. For example, showCard("", 12) filters on
    // card 12, while showCard("A1", 12) filters on code A1 only.
    m_cardId = code.isEmpty() ? cardId : 0;
    // A hidden dialog reads its rows later, when showEvent() runs.
    if (isVisible())
        refresh();
}

JournalQuery::Filter TJournalForm::filter() const
{
    JournalQuery::Filter f;
    // The code is trimmed, so spaces typed around it do not change the match.
    f.code = ui->Codice->text().trimmed();
    f.cardId = m_cardId;
    f.from = ui->DaData->date();
    f.to = ui->AData->date();
    f.cause = ui->Causale->currentData().toString();
    f.reason = ui->Motivo->currentData().toString();
    return f;
}

void TJournalForm::refresh()
{
    bool more = false;
    try {
        // more is set when rows exist beyond the limit. On a read error the grid empties and the
        // message is shown as a warning.
        m_rows = JournalQuery::read(m_data.DB(), filter(), JournalQuery::kLimit, &more);
    } catch (const DataSetError& e) {
        m_rows.clear();
        warn(e.message());
    }
    const auto tr = [this](const QString& text) { return m_data.traduci(text); };
    const QString load = AutoAccelerators::plain(tr(QStringLiteral("[CARICO]")));
    const QString unload = AutoAccelerators::plain(tr(QStringLiteral("[SCARICO]")));
    // The model is rebuilt from m_rows on every reading, which keeps grid row i equal to
    // m_rows[i].
    m_model->removeRows(0, m_model->rowCount());
    m_model->setRowCount(int(m_rows.size()));
    const QLocale here = locale();
    for (int i = 0; i < m_rows.size(); ++i) {
        const JournalQuery::Row& r = m_rows[i];
        QString reversal;
        // A row that is itself a reversal names the movement it undoes. Otherwise a reversed row
        // names its reversal. The checks come in that order.
        if (r.reverses)
            reversal = tr(QStringLiteral("[STORNO_DI]")).arg(r.reverses);
        else if (r.reversedBy)
            reversal = tr(QStringLiteral("[STORNATO_DA]")).arg(r.reversedBy);
        // Cells follow the order of kColumns. Causes other than C and S show as stored, the
        // quantity appears in its shortest form and prices with two decimals, all in the dialog's
        // locale.
        const QStringList cells{QString::number(r.id),
                                here.toString(r.day, QLocale::ShortFormat),
                                r.cause == QLatin1String("C")   ? load
                                : r.cause == QLatin1String("S") ? unload
                                                                : r.cause,
                                r.code,
                                r.description,
                                r.vintage,
                                here.toString(r.quantity, 'f', QLocale::FloatingPointShortest),
                                here.toString(r.purchase, 'f', 2),
                                here.toString(r.sale, 'f', 2),
                                r.reason.isEmpty() ? QString() : MovementReasons::displayName(r.reason, tr),
                                r.note,
                                reversal};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QStandardItem(cells[c]);
            // Column 0 and columns 6 to 8 (number, quantity, purchase price and sale price) are
            // right-aligned.
            if (c == 0 || (c >= 6 && c <= 8))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_model->setItem(i, c, item);
        }
    }
    ui->Griglia->resizeColumnsToContents();
    // When there are more rows than the limit, the status shows the limit; otherwise it shows the
    // row count. In both cases %1 is replaced directly.
    ui->Stato->setText(more ? tr(QStringLiteral("[GIORNALE_LIMITE]"))
                                  .replace(QLatin1String("%1"), QString::number(JournalQuery::kLimit))
                            : tr(QStringLiteral("[GIORNALE_RIGHE]"))
                                  .replace(QLatin1String("%1"), QString::number(m_rows.size())));
    // The newest row is chosen. chosenChanged() is then called outright, so the button also
    // follows an empty result, where no row gets selected.
    if (!m_rows.isEmpty())
        ui->Griglia->selectRow(0);
    chosenChanged();
}

int TJournalForm::rowCount() const
{
    return m_model->rowCount();
}

qint64 TJournalForm::chosenId() const
{
    const int row = ui->Griglia->currentIndex().row();
    // 0 means that no row is chosen.
    return row >= 0 && row < m_rows.size() ? m_rows[row].id : 0;
}

void TJournalForm::chosenChanged()
{
    const int row = ui->Griglia->currentIndex().row();
    // A reversal, or a movement already reversed, cannot be reversed again, so the button is off
    // for both.
    const bool can = row >= 0 && row < m_rows.size() && !m_rows[row].reverses && !m_rows[row].reversedBy;
    ui->BtnStorna->setEnabled(can);
}

void TJournalForm::reverseChosen()
{
    const qint64 id = chosenId();
    // The button state is checked again because the context menu and public callers also reach
    // this method.
    if (!id || !ui->BtnStorna->isEnabled())
        return;
    Messenger* msg = m_data.messenger();
    // Without a messenger no confirmation can be asked, so nothing is reversed.
    if (!msg || !msg->question(m_data.traduci(QStringLiteral("[CONFERMA_STORNO]"))))
        return;
    try {
        const MovementReversal::Outcome outcome = m_reversal.reverse(id);
        // Any outcome other than Done is explained with the reversal's own message, with numbers
        // written in the dialog's locale.
        if (outcome != MovementReversal::Outcome::Done)
            warn(m_reversal.message(outcome, [this](double v) {
                return locale().toString(v, 'f', QLocale::FloatingPointShortest);
            }));
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    // Reads again after success or failure alike, so a new reversal row and its links show at
    // once.
    refresh();
}

void TJournalForm::warn(const QString& text)
{
    // With no messenger the text is dropped.
    if (Messenger* msg = m_data.messenger())
        msg->warning(text);
}
