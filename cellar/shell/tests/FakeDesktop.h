#pragma once

#include "Desktop.h"

#include <QList>
#include <QUrl>

// Records what the main window asked the desktop to open, and answers the open-file dialog with
// chosenFile.
class FakeDesktop : public Desktop
{
public:
    QList<QUrl> opened;
    QString chosenFile;
    QString filters;
    QString folder;
    bool openUrl(const QUrl& url) override
    {
        opened << url;
        return true;
    }
    QString openFileName(QWidget*, const QString&, const QString& dir, const QString& f) override
    {
        folder = dir;
        filters = f;
        return chosenFile;
    }
};
