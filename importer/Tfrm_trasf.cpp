#include "Tfrm_trasf.h"

#include "DialogFolderPicker.h"
#include "DialogPasswordPrompt.h"
#include "ImportSequence.h"
#include "WidgetFlyingOpDialogs.h"
#include "ui_Tfrm_trasf.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

Tfrm_trasf::Tfrm_trasf(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      ui(std::make_unique<Ui::Tfrm_trasf>()), m_ownPicker(std::make_unique<DialogFolderPicker>()),
      m_ownCopyDialogs(std::make_unique<WidgetFlyingOpDialogs>(this)),
      m_ownPrompt(std::make_unique<DialogPasswordPrompt>(this))
{
    ui->setupUi(this);
    setFixedSize(437, 272);
    m_picker = m_ownPicker.get();
    m_copyDialogs = m_ownCopyDialogs.get();
    m_prompt = m_ownPrompt.get();

    // Users copy the old program's folder from where it was installed; its usual place is the hint.
    ui->dir_vecchia->setText(startOldFolder());
    ui->dir_nuova->setText(QDir::toNativeSeparators(QDir::currentPath()));
    addFolderButton(ui->dir_vecchia, QStringLiteral("Scegli la cartella del programma versione 3"));
    addFolderButton(ui->dir_nuova, QStringLiteral("Scegli la cartella del programma versione 4"));
    // Screen readers name each folder box after its label.
    ui->Label1->setBuddy(ui->dir_vecchia);
    ui->Label2->setBuddy(ui->dir_nuova);
    ui->barProgress->hide();
    // The labels size themselves to their text, as the old labels did: fonts differ between systems.
    for (QLabel* label : {ui->Label1, ui->Label2})
        label->resize(std::max(label->width(), label->sizeHint().width()),
                      std::max(label->height(), label->sizeHint().height()));
    connect(ui->Button1, &QPushButton::clicked, this, &Tfrm_trasf::Button1Click);
    connect(ui->btnStop, &QPushButton::clicked, this, [this] { m_stopRequested = true; });
    rebuildSequence();
}

Tfrm_trasf::~Tfrm_trasf() = default;

void Tfrm_trasf::addFolderButton(QLineEdit* edit, const QString& name)
{
    QAction* browse =
        edit->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
    browse->setObjectName(edit->objectName() + QStringLiteral("_browse"));
    browse->setText(name);
    browse->setToolTip(name);
    // The picture is all the button shows: give its name to the button screen readers meet.
    for (QObject* shown : browse->associatedObjects())
        if (auto* button = qobject_cast<QToolButton*>(shown)) {
            button->setObjectName(browse->objectName() + QStringLiteral("_button"));
            button->setToolTip(name);
            button->setAccessibleName(name);
        }
    connect(browse, &QAction::triggered, this, [this, edit]() {
        const QString chosen = m_picker->chooseFolder(this, edit->text());
        if (!chosen.isEmpty())
            edit->setText(QDir::toNativeSeparators(chosen));
    });
}

void Tfrm_trasf::rebuildSequence()
{
    ImportObserver& log = *this;
    m_sequence = std::make_unique<ImportSequence>(log, *m_copyDialogs);
    m_sequence->setPasswordPrompt(m_prompt);
    ProgressSink& progress = *this;
    m_sequence->setProgress(&progress);
}

void Tfrm_trasf::setFolderPicker(FolderPicker* picker)
{
    m_picker = picker ? picker : m_ownPicker.get();
}

void Tfrm_trasf::setCopyDialogs(FlyingOpDialogs* dialogs)
{
    m_copyDialogs = dialogs ? dialogs : m_ownCopyDialogs.get();
    rebuildSequence();
}

void Tfrm_trasf::setPasswordPrompt(VolgaPasswordPrompt* prompt)
{
    m_prompt = prompt ? prompt : m_ownPrompt.get();
    rebuildSequence();
}

void Tfrm_trasf::Button1Click()
{
    if (m_importing)
        return;
    setImporting(true);
    m_sequence->run(ui->dir_vecchia->text(), ui->dir_nuova->text());
    setImporting(false);
}

void Tfrm_trasf::setImporting(bool importing)
{
    m_importing = importing;
    m_stopRequested = false;
    // The progress bar and Stop take the button's place while it runs, so the import cannot start
    // twice; the folders stay as they are meanwhile.
    ui->Button1->setVisible(!importing);
    ui->barProgress->setValue(0);
    ui->barProgress->setVisible(importing);
    ui->btnStop->setVisible(importing);
    ui->dir_vecchia->setReadOnly(importing);
    ui->dir_nuova->setReadOnly(importing);
    for (QLineEdit* edit : {ui->dir_vecchia, ui->dir_nuova})
        for (QAction* action : edit->actions())
            action->setEnabled(!importing);
    if (importing) {
        ui->btnStop->setFocus();
        QApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QApplication::restoreOverrideCursor();
        ui->Button1->setFocus();
    }
}

bool Tfrm_trasf::step(qint64, qint64)
{
    // tableProgress moved the bar; here the user's clicks and keys come through, Stop among them.
    QApplication::processEvents();
    return !m_stopRequested;
}

void Tfrm_trasf::appendLine(const QString& line)
{
    ui->Memo1->appendPlainText(line);
}

void Tfrm_trasf::tableProgress(const QString& table, qint64 rowsDone, qint64 rowsTotal)
{
    const int scale = rowsTotal > 0 ? 1000 : 1;
    ui->barProgress->setMaximum(scale);
    ui->barProgress->setValue(rowsTotal > 0 ? static_cast<int>(rowsDone * scale / rowsTotal) : 0);
    ui->barProgress->setFormat(QStringLiteral("%1: %2 / %3").arg(table).arg(rowsDone).arg(rowsTotal));
}

void Tfrm_trasf::showEvent(QShowEvent* event)
{
    if (!m_centred) {
        m_centred = true;
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

void Tfrm_trasf::closeEvent(QCloseEvent* event)
{
    // Closing the window while the import runs stops it, the new cellar staying as it was.
    if (m_importing) {
        m_stopRequested = true;
        event->ignore();
    } else {
        QWidget::closeEvent(event);
    }
}
