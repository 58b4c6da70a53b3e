/*
 * The dialog behind PrintSelection, built from the generated form, with every bracketed text
 * translated through CellarData. The constructor hands the data's filter inputs closures that read
 * the live controls, and the destructor takes them back. Each time the dialog is shown, the four
 * selection lists are refilled from the value lists. A print sets the choices, dates and page,
 * then calls execSelection. Its OK goes through accept, which on the journal page refuses a date
 * box that holds no date.
 */
#include "TSelezioneForm.h"

#include "ui_TSelezioneForm.h"

#include "AutoAccelerators.h"
#include "CellarData.h"
#include "DateBox.h"
#include "Messenger.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

TSelezioneForm::TSelezioneForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSelezioneForm>()), m_data(data)
{
    ui->setupUi(this);
    // After CustomizeWindowHint only the title bar hint is set, so the frame adds no other window
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size the form's layout gave is frozen; translated texts must fit in it.
    setFixedSize(size());
    setWindowTitle(data.traduci(windowTitle()));
    for (QLabel* label : findChildren<QLabel*>())
        label->setText(data.traduci(label->text()));
    // Only button texts that start with '[' are language keys; other buttons keep their text.
    for (QAbstractButton* button : findChildren<QAbstractButton*>())
        if (button->text().startsWith(QLatin1Char('[')))
            button->setText(data.traduci(button->text()));
    // The language file gives the labels their letters; the choices take letters the labels of their
    // page leave free.
    QString taken;
    // The marked text is dropped here: the labels keep their own texts, and only taken gains their
    // letters.
    for (QLabel* label : ui->SORVENA->findChildren<QLabel*>())
        if (label->text().contains(QLatin1Char('&')))
            AutoAccelerators::mark(label->text(), taken);
    // Marked in this order, so incarta picks from the free letters before noincarta and convuoti.
    for (QAbstractButton* choice : std::initializer_list<QAbstractButton*>{ui->incarta, ui->noincarta, ui->convuoti})
        choice->setText(AutoAccelerators::mark(choice->text(), taken));
    ui->dadata->setCalendarHint(data.traduci(QStringLiteral("[DA_DATA]")));
    ui->adata->setCalendarHint(data.traduci(QStringLiteral("[A_DATA]")));
    ui->Notebook1->setCurrentWidget(ui->SORVENA);
    // OK becomes the default button once it has focus.
    ui->BitBtn1->setAutoDefault(true);
    // The virtual accept is the override below, so the dates are checked before the window closes.
    connect(ui->BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The card and journal filters read the controls whenever they look at a row.
    FilterInputs& in = data.inputs();
    // Each closure captures this, so it is valid only while the form lives; the destructor clears
    // them all.
    in.selGruppo = [this] { return ui->selGruppo->currentText(); };
    in.selproduttore = [this] { return ui->selproduttore->currentText(); };
    in.selfornitore = [this] { return ui->selfornitore->currentText(); };
    in.seltipologia = [this] { return ui->seltipologia->currentText(); };
    in.incarta = [this] { return ui->incarta->isChecked(); };
    in.convuoti = [this] { return ui->convuoti->isChecked(); };
    in.dadata = [this] { return ui->dadata->date(); };
    in.adata = [this] { return ui->adata->date(); };
}

TSelezioneForm::~TSelezioneForm()
{
    FilterInputs& in = m_data.inputs();
    // Emptied so that no filter input still points into controls that are being destroyed.
    in.selGruppo = in.selproduttore = in.selfornitore = in.seltipologia = nullptr;
    in.incarta = in.convuoti = nullptr;
    in.dadata = in.adata = nullptr;
}

void TSelezioneForm::FormActivate()
{
    const struct
    {
        QComboBox* box;
        CellarData::ListId list;
    } lists[] = {{ui->selGruppo, CellarData::Gruppo},
                 {ui->selproduttore, CellarData::Produttore},
                 {ui->selfornitore, CellarData::Fornitore},
                 {ui->seltipologia, CellarData::Tipologia}};
    // The text is saved, the entries are replaced, the selection is cleared, and then the text is
    // put back. A typed "Rossi" therefore survives a refresh whether or not the new list holds it.
    for (const auto& l : lists) {
        const QString text = l.box->currentText();
        l.box->clear();
        l.box->addItems(m_data.valueList(l.list).items());
        l.box->setCurrentIndex(-1);
        l.box->setEditText(text);
    }
}

void TSelezioneForm::showEvent(QShowEvent* event)
{
    // The lists are refilled before the base show, so every opening offers the current values.
    FormActivate();
    QDialog::showEvent(event);
}

void TSelezioneForm::showPage(Page page)
{
    ui->Notebook1->setCurrentWidget(page == Page::Journal ? ui->GIORNALE : ui->SORVENA);
}

PrintSelection::Page TSelezioneForm::page() const
{
    return ui->Notebook1->currentWidget() == ui->GIORNALE ? Page::Journal : Page::Cards;
}

void TSelezioneForm::setDates(const QDate& from, const QDate& to)
{
    ui->dadata->setDate(from);
    ui->adata->setDate(to);
}

void TSelezioneForm::setOrderEntries(const QStringList& entries)
{
    const QString text = ui->selOrder->currentText();
    ui->selOrder->clear();
    ui->selOrder->addItems(entries);
    ui->selOrder->setCurrentIndex(-1);
    ui->selOrder->setEditText(text);
}

void TSelezioneForm::selectOrder(int index)
{
    // Out of range falls back to no entry; with three entries, index 3 gives -1.
    ui->selOrder->setCurrentIndex(index >= 0 && index < ui->selOrder->count() ? index : -1);
}

void TSelezioneForm::setOrderEnabled(bool enabled)
{
    ui->selOrder->setEnabled(enabled);
}

int TSelezioneForm::orderPosition() const
{
    // An editable list: the entry is the one whose text the list shows, if any.
    const int i = ui->selOrder->findText(ui->selOrder->currentText(), Qt::MatchExactly);
    // findText gives -1 when no entry matches, so the result is 0. A match at index 2 (the third
    // entry) gives 3.
    return i + 1;
}

void TSelezioneForm::setChoices(const Choices& choices)
{
    ui->selGruppo->setEditText(choices.gruppo);
    ui->selproduttore->setEditText(choices.produttore);
    ui->selfornitore->setEditText(choices.fornitore);
    ui->seltipologia->setEditText(choices.tipologia);
    (choices.soloCarta ? ui->incarta : ui->noincarta)->setChecked(true);
    ui->convuoti->setChecked(choices.conVuoti);
}

PrintSelection::Choices TSelezioneForm::choices() const
{
    Choices c;
    c.gruppo = ui->selGruppo->currentText();
    c.produttore = ui->selproduttore->currentText();
    c.fornitore = ui->selfornitore->currentText();
    c.tipologia = ui->seltipologia->currentText();
    c.soloCarta = ui->incarta->isChecked();
    c.conVuoti = ui->convuoti->isChecked();
    c.order = orderPosition();
    return c;
}

void TSelezioneForm::accept()
{
    // Only the journal page uses the dates; a card print is confirmed without checking them.
    if (page() == Page::Journal) {
        // An unreadable date would read as no bound and widen the print to every row.
        for (DateBox* box : {ui->dadata, ui->adata}) {
            if (box->hasAcceptableInput())
                continue;
            // The label next to the box names it in the message, with '&' removed so the
            // accelerator mark does not show.
            const QLabel* label = box == ui->dadata ? ui->Label6 : ui->Label7;
            // Without a messenger no warning appears, but the confirmation is still refused.
            if (Messenger* m = m_data.messenger())
                m->warning(m_data.traduci(QStringLiteral("   [MSG_VALORE_ERRATO]   ")) + QLatin1Char('\n') +
                           label->text().remove(QLatin1Char('&')) + QStringLiteral(": ") +
                           box->lineEdit()->text());
            // Focus and a full selection let the user type over the bad value at once.
            box->setFocus();
            box->lineEdit()->selectAll();
            return;
        }
    }
    // The base accept closes the window with Accepted, which execSelection reports as true.
    QDialog::accept();
}

bool TSelezioneForm::execSelection()
{
    // Modal: returns only when the window closes, by OK, Cancel or anything else that rejects it.
    return exec() == QDialog::Accepted;
}

// The generated form's controls themselves; a caller that sets them directly skips the
// PrintSelection index mapping.
QStackedWidget* TSelezioneForm::Notebook1() const
{
    return ui->Notebook1;
}
QComboBox* TSelezioneForm::selGruppo() const
{
    return ui->selGruppo;
}
QComboBox* TSelezioneForm::selproduttore() const
{
    return ui->selproduttore;
}
QComboBox* TSelezioneForm::selfornitore() const
{
    return ui->selfornitore;
}
QComboBox* TSelezioneForm::seltipologia() const
{
    return ui->seltipologia;
}
QComboBox* TSelezioneForm::selOrder() const
{
    return ui->selOrder;
}
QRadioButton* TSelezioneForm::incarta() const
{
    return ui->incarta;
}
QRadioButton* TSelezioneForm::noincarta() const
{
    return ui->noincarta;
}
QCheckBox* TSelezioneForm::convuoti() const
{
    return ui->convuoti;
}
DateBox* TSelezioneForm::dadata() const
{
    return ui->dadata;
}
DateBox* TSelezioneForm::adata() const
{
    return ui->adata;
}
