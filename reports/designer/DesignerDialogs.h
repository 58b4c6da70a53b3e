#pragma once

#include <QString>

class QWidget;

// The boxes the designer asks questions with and the file dialogs; tests put scripted answers in place.
class DesignerDialogs
{
public:
    enum class Answer { Save, Discard, Cancel };

    virtual ~DesignerDialogs() = default;
    // Empty when the user cancels.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                                 const QString& filter) = 0;
    // Asks what to do with unsaved changes before they would be lost.
    virtual Answer askSaveChanges(QWidget* parent, const QString& caption, const QString& text,
                                  const QString& save, const QString& discard, const QString& cancel) = 0;
    virtual void warning(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A picture file for a picture object; empty when the user cancels.
    virtual QString pictureFileName(QWidget* parent, const QString& caption, const QString& filter)
    {
        return openFileName(parent, caption, QString(), filter);
    }

    // The real dialogs.
    static DesignerDialogs& system();
};
