/*
 * Shows the platform's folder dialog, with no caption, starting in start.
 */
#include "DialogFolderPicker.h"

#include <QFileDialog>

QString DialogFolderPicker::chooseFolder(QWidget* parent, const QString& start)
{
    return QFileDialog::getExistingDirectory(parent, QString(), start);
}
