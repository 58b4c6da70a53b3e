/*
 * Gives the program's desktop actions, opening a link and picking a file to open, through Qt's own
 * services.
 */
#include "Desktop.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace {
class SystemDesktop : public Desktop
{
public:
    bool openUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filters) override
    {
        return QFileDialog::getOpenFileName(parent, caption, folder, filters);
    }
};
} // namespace

Desktop& Desktop::system()
{
    // One instance, made on the first call and shared for the program's life.
    static SystemDesktop desktop;
    return desktop;
}
