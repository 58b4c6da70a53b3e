/*
 * Hands each Desktop call straight to QDesktopServices or QFileDialog; instance() returns one
 * function-local static object, made on first use.
 */
#include "SystemDesktop.h"

#include <QDesktopServices>
#include <QFileDialog>

bool SystemDesktop::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

QString SystemDesktop::openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                    const QString& filters)
{
    return QFileDialog::getOpenFileName(parent, caption, folder, filters);
}

Desktop& SystemDesktop::instance()
{
    static SystemDesktop desktop;
    return desktop;
}
