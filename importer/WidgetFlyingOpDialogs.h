/*
 * Turns the copy's progress, questions and messages into Qt dialogs. m_owner is the fallback
 * parent and the window that questions are asked over.
 */
#pragma once

#include "FlyingOpDialogs.h"

#include <QPointer>

class QProgressDialog;
class QWidget;

// The document copy's dialogs on screen, owned by the active window.
class WidgetFlyingOpDialogs : public FlyingOpDialogs
{
public:
    explicit WidgetFlyingOpDialogs(QWidget* owner) : m_owner(owner) {}
    ~WidgetFlyingOpDialogs() override;

    void copyStarted(int total) override;
    bool copyProgress(int done, int total, const QString& sourceFile) override;
    void copyFinished() override;
    bool confirmAppend(const QString& question) override;
    Answer confirmOverwrite(const QString& destinationFile) override;
    Answer confirmCreateFolder(const QString& folder) override;
    void showMessage(const QString& text) override;

private:
    Answer ask(const QString& question);

    QWidget* m_owner;
    // Becomes null when the dialog is deleted, here or by its parent, so the methods can test it
    // before use.
    QPointer<QProgressDialog> m_progress;
};
