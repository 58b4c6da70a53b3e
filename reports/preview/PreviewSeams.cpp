/*
 * Supplies the default seam behaviour, where each method opens the real Qt dialog or message box.
 * system() hands out one shared instance, built on first use, which previews fall back to when
 * given no other.
 */
#include "PreviewSeams.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

bool PreviewSeams::choosePrinter(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString PreviewSeams::exportFileName(QWidget* parent, const QString& title, const QString& filter,
                                     QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(parent, title, QString(), filter, selectedFilter);
}

void PreviewSeams::showError(QWidget* parent, const QString& title, const QString& message)
{
    QMessageBox::warning(parent, title, message);
}

PreviewSeams& PreviewSeams::system()
{
    static PreviewSeams seams;
    return seams;
}
