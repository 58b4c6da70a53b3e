/*
 * Declares the desktop form of DesignerDialogs, which callers reach through the base interface.
 * Each override shows a standard modal dialog and returns only once the user has answered it.
 */
#pragma once

#include "DesignerDialogs.h"

// The dialogs of the desktop: file dialogs and message boxes.
class SystemDesignerDialogs : public DesignerDialogs
{
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& fileName,
                         const QString& filter) override;
    // The three button captions are passed in, so the caller chooses their words, translated or
    // not.
    Answer askSaveChanges(QWidget* parent, const QString& caption, const QString& text, const QString& save,
                          const QString& discard, const QString& cancel) override;
    void warning(QWidget* parent, const QString& caption, const QString& text) override;
};
