#pragma once

#include <QString>
#include <QUrl>

class QWidget;

// What the windows ask of the desktop: open a file or address with its default handler, and let the
// user pick a file. Tests put their own in place.
class Desktop
{
public:
    virtual ~Desktop() = default;
    // The outcome is reported but nobody has to look at it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Empty when the user cancels; filters as QFileDialog takes them, the first is the default.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filters) = 0;
};
