/*
 * The maintenance dialog. The constructor translates the designer's texts, assigns accelerators
 * and accessible names, and wires the clean-up button, the ready-notice check box and a focus
 * filter on the mark-up box. Each show made by the program reloads the mark-up, the reasons list
 * and the check box. Every close goes through done, which stores the mark-up and a changed reasons
 * list and posts the configuration row, and keeps the window open if a step fails. The clean-up
 * counts the rows that would go, asks with No as the default, runs JournalCleanup, and reports
 * through m_information or the messenger.
 */
#include "TManutenzioneForm.h"

#include "ui_TManutenzioneForm.h"

#include "AutoAccelerators.h"
#include "ReadyNotice.h"
#include "CellarData.h"
#include "DataSetError.h"
#include "DateBox.h"
#include "DisplayFormat.h"
#include "JournalCleanup.h"
#include "Messenger.h"
#include "MovementReasons.h"

#include <QFocusEvent>
#include <QMessageBox>
#include <QStyle>

TManutenzioneForm::TManutenzioneForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TManutenzioneForm>()), m_data(data)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    ui->btnPulizia->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // The default information box; setInformationBox replaces it.
    m_information = [this](const QString& text) {
        QMessageBox::information(this, windowTitle(), text, QMessageBox::Ok);
    };
    connect(ui->btnPulizia, &QPushButton::clicked, this, [this] { btnPuliziaClick(); });
    // Leaving the mark-up box stores its text through eventFilter.
    ui->DBEdit3->installEventFilter(this);
    // Runs after setupUi, because it translates the texts the designer put in the widgets.
    FormCreate();
}

TManutenzioneForm::~TManutenzioneForm() = default;

void TManutenzioneForm::FormCreate()
{
    // Windows scale through Qt's own high-DPI support, so there is no scaling step of our own.
    setWindowTitle(m_data.traduci(windowTitle()));
    ui->btnPulizia->setText(m_data.traduci(ui->btnPulizia->text()));
    ui->GroupBox2->setTitle(m_data.traduci(ui->GroupBox2->title()));
    ui->Label1->setText(m_data.traduci(ui->Label1->text()));
    ui->DateEdit1->setCalendarHint(m_data.traduci(QStringLiteral("[HINT_CALENDARIO]")));
    AutoAccelerators::assign({ui->GroupBox2, ui->btnPulizia, ui->Label1});
    ui->LabelMotivi->setText(m_data.traduci(ui->LabelMotivi->text()));
    ui->chkAvvisoPronti->setText(m_data.traduci(ui->chkAvvisoPronti->text()));
    AutoAccelerators::assign({ui->GroupBox2, ui->btnPulizia, ui->Label1, ui->LabelMotivi, ui->chkAvvisoPronti});
    // Accessible names come from the translated visible texts through AutoAccelerators::plain; the
    // test expects, for example, [RICARICO] for the mark-up box when no translator is set.
    ui->chkAvvisoPronti->setAccessibleName(AutoAccelerators::plain(ui->chkAvvisoPronti->text()));
    // The workstation's own choice, kept at once: it is read at the next start.
    connect(ui->chkAvvisoPronti, &QCheckBox::toggled, this,
            [](bool on) { ReadyNotice::setWanted(QStringLiteral("form.ini"), on); });
    ui->Motivi->setAccessibleName(AutoAccelerators::plain(ui->LabelMotivi->text()));
    ui->DateEdit1->setAccessibleName(AutoAccelerators::plain(ui->GroupBox2->title()));
    ui->DateEdit1->lineEdit()->setAccessibleName(AutoAccelerators::plain(ui->GroupBox2->title()));
    ui->btnPulizia->setAccessibleName(AutoAccelerators::plain(ui->btnPulizia->text()));
    ui->DBEdit3->setAccessibleName(AutoAccelerators::plain(ui->Label1->text()));
    setFixedSize(sizeHint().expandedTo(QSize(226, 254)));
}

void TManutenzioneForm::showEvent(QShowEvent* event)
{
    // Only a show made by the program reloads the fields. A spontaneous show, such as one coming
    // from the window system, keeps what the user has typed.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TManutenzioneForm::FormShow()
{
    const DataSet& config = m_data.intestazione();
    // A closed configuration or a NULL mark-up leaves the box empty. Otherwise the value is
    // formatted in the widget's locale, so 2.0 reads as QLocale().toString(2.0).
    const QVariant markup = config.isOpen() ? config.value(QStringLiteral("Ricarico")) : QVariant();
    ui->DBEdit3->setText(markup.isNull() ? QString()
                                         : DisplayFormat::format(markup.toDouble(), QString(), locale()));
    ui->DateEdit1->setFocus(Qt::OtherFocusReason);
    showReasons();
    // Blocks toggled while the stored choice is loaded, so loading does not write the same value
    // back to the ini file.
    const QSignalBlocker quiet(ui->chkAvvisoPronti);
    ui->chkAvvisoPronti->setChecked(ReadyNotice::wanted(QStringLiteral("form.ini")));
}

void TManutenzioneForm::showReasons()
{
    QStringList names;
    // A database error is shown as a warning and leaves the list empty.
    try {
        if (m_data.DB().isOpen()) {
            const auto traduci = [this](const QString& text) { return m_data.traduci(text); };
            for (const QString& key : MovementReasons::load(m_data.DB()))
                names << MovementReasons::displayName(key, traduci);
        }
    } catch (const DataSetError& e) {
        warn(e.message());
    }
    // Remembers the text exactly as shown, so storeReasons can tell whether the user changed it.
    m_shownReasons = names.join(QLatin1Char('\n'));
    ui->Motivi->setPlainText(m_shownReasons);
}

// Only a changed list is stored, so that a cellar merely looked at gains no table.
void TManutenzioneForm::storeReasons()
{
    const QString text = ui->Motivi->toPlainText();
    if (text == m_shownReasons || !m_data.DB().isOpen())
        return;
    const auto traduci = [this](const QString& t) { return m_data.traduci(t); };
    // Shown names are translated back to keys before saving. The test expects blanks trimmed and
    // empty or repeated lines dropped: " Staff meal " and a second "bevuto" end up as two keys.
    MovementReasons::save(m_data.DB(), MovementReasons::keysFromNames(text.split(QLatin1Char('\n')), traduci));
    // A second close with the same text stores nothing more.
    m_shownReasons = text;
}

bool TManutenzioneForm::storeMarkupText()
{
    DataSet& config = m_data.intestazione();
    if (!config.isOpen())
        return true;
    const QString text = ui->DBEdit3->text().trimmed();
    QVariant markup;
    if (!text.isEmpty()) {
        bool ok = false;
        // The user's locale is tried first and the C locale second, so "2,5" in an Italian locale
        // and "2.5" are both read as 2.5.
        double v = locale().toDouble(text, &ok);
        if (!ok)
            v = QLocale::c().toDouble(text, &ok);
        if (!ok) {
            // The warning box takes focus from the mark-up box, and that focus-out would call this
            // method again and warn a second time; the flag stops that, and eventFilter checks it
            // too.
            if (!m_reporting) {
                m_reporting = true;
                if (Messenger* msg = m_data.messenger())
                    msg->warning(m_data.traduci(QStringLiteral("   [NUMERO_NON_VALIDO]   ")) +
                                 QStringLiteral("\n'") + text + QLatin1Char('\''));
                m_reporting = false;
            }
            // Focus goes back with the text selected, so the user can type over it.
            ui->DBEdit3->setFocus(Qt::OtherFocusReason);
            ui->DBEdit3->selectAll();
            return false;
        }
        markup = v;
    }
    // Empty text gives a NULL value, which clears the mark-up. A value equal to the stored one
    // starts no edit.
    if (markup == config.value(QStringLiteral("Ricarico")))
        return true;
    // The menu command has usually put the row into editing already; edit is only called when it
    // has not.
    if (!config.isEditing())
        config.edit();
    config.setValue(QStringLiteral("Ricarico"), markup);
    return true;
}

bool TManutenzioneForm::eventFilter(QObject* watched, QEvent* event)
{
    // Focus lost to a popup or to another window, or while the dialog is hidden, stores nothing.
    // Moving to another control of the dialog does, and the test sees a second warning when focus
    // moves to the clean-up button.
    if (watched == ui->DBEdit3 && event->type() == QEvent::FocusOut && !m_reporting &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason && isVisible())
        storeMarkupText();
    return QDialog::eventFilter(watched, event);
}

bool TManutenzioneForm::FormClose()
{
    // The mark-up is stored first, the reasons second and the post last. A failure in either
    // returns before the post, so the configuration row stays in editing.
    if (!storeMarkupText())
        return false;
    try {
        storeReasons();
    } catch (const DataSetError& e) {
        warn(e.message());
        return false;
    }
    DataSet& config = m_data.intestazione();
    if (config.isOpen() && config.isEditing())
        config.post();
    return true;
}

void TManutenzioneForm::done(int result)
{
    // QDialog's accept and reject go through done, so closing stores first and a refused store
    // cancels the close.
    if (!FormClose())
        return;
    QDialog::done(result);
}

void TManutenzioneForm::btnPuliziaClick()
{
    // Run from a click: an error of the database is told here and ends the clean-up, rather than
    // running on through the event loop.
    try {
        cleanUpJournal();
    } catch (const DataSetError& e) {
        warn(e.message());
    } catch (const std::exception& e) {
        warn(QString::fromUtf8(e.what()));
    }
}

void TManutenzioneForm::cleanUpJournal()
{
    DateBox* box = ui->DateEdit1;
    // A day that cannot be read is not an empty box: deleting nothing silently would look like
    // success, and guessing a day could delete too much.
    if (!box->hasAcceptableInput()) {
        // Names the box by its group title and quotes what it holds, e.g. "[CANCELLA_STORICO]:
        // '31.03.2026x'" when no translator is set.
        warn(m_data.traduci(QStringLiteral("   [MSG_VALORE_ERRATO]   ")) + QLatin1Char('\n') +
             AutoAccelerators::plain(ui->GroupBox2->title()).trimmed() + QStringLiteral(": '") +
             box->lineEdit()->text() + QLatin1Char('\''));
        box->lineEdit()->setFocus(Qt::OtherFocusReason);
        box->lineEdit()->selectAll();
        return;
    }
    const QDate day = box->date();
    if (!day.isValid())
        return;
    // The question says what will go, and a careless Enter keeps it.
    const QString shown = box->lineEdit()->text().trimmed();
    // Counts first, so a day with nothing to delete only says so and asks nothing.
    const int going = JournalCleanup::count(m_data, day);
    if (going == 0) {
        m_information(m_data.traduci(QStringLiteral("[CANC_NIENTE]")).arg(shown));
        return;
    }
    Messenger* msg = m_data.messenger();
    // Without a messenger nothing is deleted. questionDefaultNo makes No the default, so a
    // careless Enter keeps the rows.
    if (!msg ||
        !msg->questionDefaultNo(m_data.traduci(QStringLiteral("[CONFERMA_CANCELLA_GIORNO]")).arg(going).arg(shown)))
        return;
    // May throw DataSetError, which btnPuliziaClick reports; the information box is then not
    // shown.
    const int deleted = JournalCleanup::run(m_data, day);
    m_information(m_data.traduci(QStringLiteral("[CANC_OK_N]")).arg(deleted));
}

void TManutenzioneForm::warn(const QString& text)
{
    // With no messenger the warning is dropped.
    if (Messenger* msg = m_data.messenger())
        msg->warning(text);
}
