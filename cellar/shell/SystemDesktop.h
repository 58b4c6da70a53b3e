#pragma once

#include "Desktop.h"

// The desktop the program really runs on: the default handlers and the system's file dialog.
class SystemDesktop : public Desktop
{
public:
    bool openUrl(const QUrl& url) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filters) override;

    static Desktop& instance();
};
