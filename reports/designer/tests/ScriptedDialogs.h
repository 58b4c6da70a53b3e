/*
 * Stands in for the designer's dialogs in tests. Each file dialog records its caption and returns
 * the next scripted file name. Each save-changes question records its text and returns the next
 * scripted answer, and warnings are only collected. Scripts are used front to back, and the test
 * reads the recorded lists afterwards.
 */
#pragma once

#include <DesignerDialogs.h>

#include <QStringList>

// Dialogs that answer from a script and record what they were asked.
class ScriptedDialogs : public DesignerDialogs
{
public:
    QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        captions << caption;
        // An exhausted script of names answers with an empty name.
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        captions << caption;
        return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
    }
    QStringList captions; // of the file dialogs, in turn
    Answer askSaveChanges(QWidget*, const QString&, const QString& text, const QString&, const QString&,
                          const QString&) override
    {
        questions.append(text);
        // With no scripted answers left, every further question is answered Cancel.
        return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
    }
    void warning(QWidget*, const QString&, const QString& text) override { warnings.append(text); }

    QStringList fileNames;
    QList<Answer> answers;
    QStringList questions;
    QStringList warnings;
};
