/*
 * Carries out new, open and save for the designer by driving the document and the dialogs. Every
 * path that would replace the report first calls maybeSave, which may itself save, and only then
 * resets the document. Loading and saving go through ReportTemplate: a ReportError is caught,
 * shown as a warning with its message, and the call returns false. Each successful load or save
 * adds the file to the recent list and emits recentChanged. File dialogs start from the current
 * file, or from the folder given to setFolder while the report has no file yet.
 */
#include "DesignerFiles.h"

#include "MenuAccelerators.h"

#include "DesignerDocument.h"

#include <ReportError.h>
#include <ReportTemplate.h>

#include <QFileInfo>
#include <QWidget>

DesignerFiles::DesignerFiles(DesignerDocument* document, DesignerDialogs* dialogs,
                             DesignerTranslate translate, QWidget* window)
    : QObject(window), m_document(document), m_dialogs(dialogs), m_translate(std::move(translate)),
      m_window(window)
{
}

QString DesignerFiles::filter() const
{
    return t("[DES_FILTER_FRF]") + QStringLiteral(" (*.frf);;") + t("[DES_FILTER_ALL]") +
           QStringLiteral(" (*)");
}

bool DesignerFiles::maybeSave()
{
    if (!m_document->isModified())
        return true;
    // Save returns whatever saving returns, so a save that is cancelled or fails keeps the report;
    // Cancel leaves the switch and returns false.
    switch (m_dialogs->askSaveChanges(m_window, t("[DES_TITLE]"), t("[DES_ASK_SAVE]"), t("[DES_BTN_SAVE]"),
                                      t("[DES_BTN_DISCARD]"), t("[DES_BTN_CANCEL]"))) {
    case DesignerDialogs::Answer::Save:
        return save();
    case DesignerDialogs::Answer::Discard:
        return true;
    case DesignerDialogs::Answer::Cancel:
        break;
    }
    return false;
}

bool DesignerFiles::newReport()
{
    if (!maybeSave())
        return false;
    // A new report gets one empty page and no file name, so its first save goes through saveAs.
    Report report;
    report.pages.append(ReportPage());
    m_document->reset(report, QString());
    return true;
}

bool DesignerFiles::open()
{
    if (!maybeSave())
        return false;
    const QString folder =
        m_document->fileName().isEmpty() ? m_folder : QFileInfo(m_document->fileName()).path();
    const QString fileName = m_dialogs->openFileName(m_window, title("[DES_OPEN]"), folder, filter());
    // An empty name means the dialog was cancelled, and load is not called.
    return !fileName.isEmpty() && load(fileName);
}

bool DesignerFiles::openFile(const QString& fileName)
{
    return maybeSave() && load(fileName);
}

bool DesignerFiles::load(const QString& fileName)
{
    // The name fileNameFor gives is the one that is loaded, handed to the document and put in the
    // recent list.
    const QString loaded = ReportTemplate::fileNameFor(fileName);
    Report report;
    try {
        report = ReportTemplate::load(loaded);
    } catch (const ReportError& e) {
        m_dialogs->warning(m_window, t("[DES_TITLE]"),
                           t("[DES_OPEN_FAILED]") + QLatin1Char('\n') + e.message());
        // Only an entry whose file is gone is dropped; a file that exists but fails to load stays
        // in the recent list.
        if (!QFileInfo::exists(loaded)) {
            m_recent.remove(loaded);
            Q_EMIT recentChanged();
        }
        return false;
    }
    // A template without pages gets one to draw on.
    if (report.pages.isEmpty())
        report.pages.append(ReportPage());
    m_document->reset(report, loaded);
    m_recent.add(loaded);
    Q_EMIT recentChanged();
    return true;
}

bool DesignerFiles::save()
{
    if (m_document->fileName().isEmpty())
        return saveAs();
    return saveTo(m_document->fileName());
}

bool DesignerFiles::saveAs()
{
    // Starting from the current file name lets the dialog offer it; a report with no file starts
    // in m_folder.
    const QString start = m_document->fileName().isEmpty() ? m_folder : m_document->fileName();
    const QString fileName = m_dialogs->saveFileName(m_window, title("[DES_SAVE_AS]"), start, filter());
    if (fileName.isEmpty())
        return false;
    return saveTo(ReportTemplate::fileNameFor(fileName));
}

bool DesignerFiles::saveTo(const QString& fileName)
{
    try {
        // Written to a temporary file beside the target and renamed over it once complete.
        ReportTemplate::save(m_document->report(), fileName);
    } catch (const ReportError& e) {
        m_dialogs->warning(m_window, t("[DES_TITLE]"),
                           t("[DES_SAVE_FAILED]") + QLatin1Char('\n') + e.message());
        return false;
    }
    // markSaved runs only after the write succeeded, so a failed write leaves the document marked
    // modified.
    m_document->markSaved(fileName);
    m_recent.add(fileName);
    Q_EMIT recentChanged();
    return true;
}

QString DesignerFiles::title(const char* key) const
{
    return MenuAccelerators::title(t(key));
}
