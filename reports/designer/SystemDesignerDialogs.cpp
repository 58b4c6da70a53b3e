/*
 * Desktop implementation of DesignerDialogs. File names come from the QFileDialog static
 * functions, and the save question and warnings come from QMessageBox. system() hands every caller
 * the same instance.
 */
#include "SystemDesignerDialogs.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

DesignerDialogs& DesignerDialogs::system()
{
    // A function-local static is built on the first call and lives until the program ends, so all
    // callers share one object.
    static SystemDesignerDialogs dialogs;
    return dialogs;
}

QString SystemDesignerDialogs::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                            const QString& filter)
{
    // QFileDialog returns an empty string when the user cancels.
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString SystemDesignerDialogs::saveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                            const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, fileName, filter);
}

DesignerDialogs::Answer SystemDesignerDialogs::askSaveChanges(QWidget* parent, const QString& caption,
                                                              const QString& text, const QString& save,
                                                              const QString& discard, const QString& cancel)
{
    // NoButton leaves only the three buttons added below, whose captions come from the caller.
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
    QPushButton* saveButton = box.addButton(save, QMessageBox::AcceptRole);
    QPushButton* discardButton = box.addButton(discard, QMessageBox::DestructiveRole);
    QPushButton* cancelButton = box.addButton(cancel, QMessageBox::RejectRole);
    // Enter picks save, and Escape presses cancel.
    box.setDefaultButton(saveButton);
    box.setEscapeButton(cancelButton);
    box.exec();
    if (box.clickedButton() == saveButton)
        return Answer::Save;
    if (box.clickedButton() == discardButton)
        return Answer::Discard;
    // Any outcome other than save or discard answers Cancel, including a box closed without either
    // of them.
    return Answer::Cancel;
}

void SystemDesignerDialogs::warning(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox::warning(parent, caption, text);
}
