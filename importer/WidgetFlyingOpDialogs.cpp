/*
 * Shows the document copy on screen with Qt widgets. copyStarted creates a window-modal progress
 * dialog, copyProgress updates it and reads its cancel button, and copyFinished deletes it. The
 * overwrite and create-folder questions go through ask. ask hides the progress dialog while a
 * four-button message box is open, then maps the clicked button to an Answer.
 */
#include "WidgetFlyingOpDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>

WidgetFlyingOpDialogs::~WidgetFlyingOpDialogs()
{
    delete m_progress;
}

void WidgetFlyingOpDialogs::copyStarted(int total)
{
    // Deletes any dialog left over from an earlier copy before making a new one.
    delete m_progress;
    m_progress =
        new QProgressDialog(QStringLiteral("Copia dei documenti..."), QStringLiteral("Annulla"), 0, total,
                            QApplication::activeWindow() ? QApplication::activeWindow() : m_owner);
    m_progress->setWindowModality(Qt::WindowModal);
    // The dialog appears only after half a second, so a short copy shows nothing. Because it
    // neither closes nor resets on reaching the maximum, a cancel stays readable through
    // wasCanceled.
    m_progress->setMinimumDuration(500);
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
}

bool WidgetFlyingOpDialogs::copyProgress(int done, int total, const QString& sourceFile)
{
    // Without a dialog, the copy simply goes on.
    if (!m_progress)
        return true;
    // The total arrives with every call, so the maximum is set again each time.
    m_progress->setMaximum(total);
    m_progress->setLabelText(QStringLiteral("Copia di %1").arg(QFileInfo(sourceFile).fileName()));
    m_progress->setValue(done);
    // Lets a click on "Annulla" be handled before wasCanceled is read.
    QApplication::processEvents();
    return !m_progress->wasCanceled();
}

void WidgetFlyingOpDialogs::copyFinished()
{
    delete m_progress;
}

FlyingOpDialogs::Answer WidgetFlyingOpDialogs::ask(const QString& question)
{
    // The question stands alone; the progress comes back once it is answered.
    const bool progressShown = m_progress && m_progress->isVisible();
    if (progressShown)
        m_progress->hide();
    QWidget* parent = m_owner->window();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Conferma"), question, QMessageBox::NoButton,
                    parent);
    QPushButton* yes = box.addButton(QStringLiteral("S\u00ec"), QMessageBox::YesRole);
    QPushButton* yesToAll = box.addButton(QStringLiteral("S\u00ec a tutti"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Annulla"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    box.setEscapeButton(cancel);
    box.exec();
    if (progressShown)
        m_progress->show();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == yesToAll)
        return Answer::YesToAll;
    // A box closed without any of its buttons counts as Cancel.
    if (box.clickedButton() == cancel || box.clickedButton() == nullptr)
        return Answer::Cancel;
    // Only the "No" button is left at this point.
    return Answer::No;
}

bool WidgetFlyingOpDialogs::confirmAppend(const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Conferma"), question, QMessageBox::NoButton,
                    m_owner->window());
    QPushButton* yes = box.addButton(QStringLiteral("&S\u00ec, aggiungi"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    // Adding twice cannot be undone from the window: the safe answer is the default.
    box.setDefaultButton(no);
    box.setEscapeButton(no);
    box.exec();
    // Any close other than the "yes" button counts as No.
    return box.clickedButton() == yes;
}

FlyingOpDialogs::Answer WidgetFlyingOpDialogs::confirmOverwrite(const QString& destinationFile)
{
    return ask(QStringLiteral("Il file %1 esiste gi\u00e0.\nSostituirlo?")
                   .arg(QDir::toNativeSeparators(destinationFile)));
}

FlyingOpDialogs::Answer WidgetFlyingOpDialogs::confirmCreateFolder(const QString& folder)
{
    return ask(QStringLiteral("La cartella %1 non esiste.\nCrearla?").arg(QDir::toNativeSeparators(folder)));
}

void WidgetFlyingOpDialogs::showMessage(const QString& text)
{
    QWidget* parent = QApplication::activeWindow() ? QApplication::activeWindow() : m_owner;
    // Which button was clicked is not read: the box only shows the text.
    QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.exec();
}
