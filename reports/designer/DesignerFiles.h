#pragma once

#include "DesignerDialogs.h"
#include "DesignerTranslate.h"
#include "RecentFiles.h"

#include <QObject>

class DesignerDocument;
class QWidget;

// New, open, save and save as for the designer: asks before unsaved changes would be lost, writes
// through a temporary file that replaces the old one only when complete, and says why when it fails.
class DesignerFiles : public QObject
{
    Q_OBJECT
public:
    DesignerFiles(DesignerDocument* document, DesignerDialogs* dialogs, DesignerTranslate translate,
                  QWidget* window);

    void setFolder(const QString& folder) { m_folder = folder; }
    RecentFiles& recent() { return m_recent; }

    // Each returns true when it did what it was asked (false: cancelled or failed, nothing lost).
    bool newReport();
    bool open();
    bool openFile(const QString& fileName);
    bool save();
    bool saveAs();
    bool saveTo(const QString& fileName);
    // Before something replaces the report: true when the user saved, discarded, or nothing was unsaved.
    bool maybeSave();

Q_SIGNALS:
    void recentChanged();

private:
    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    // A menu caption as a window's title: without its accelerator mark and its trailing dots.
    QString title(const char* key) const;
    QString filter() const;
    bool load(const QString& fileName);

    DesignerDocument* m_document;
    DesignerDialogs* m_dialogs;
    DesignerTranslate m_translate;
    QWidget* m_window;
    QString m_folder;
    RecentFiles m_recent;
};
