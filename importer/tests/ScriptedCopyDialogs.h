/*
 * Stands in for the copy dialogs during tests. Each confirmation appends its argument to its own
 * list and returns the preset answer. Messages and progress file names are recorded, and the start
 * and finish calls are counted, so a test can assert what the copy asked, what it said and how
 * often.
 */
#pragma once

#include "FlyingOpDialogs.h"

#include <QStringList>

// Copy dialogs for tests: canned answers, and a record of what was asked and said.
class ScriptedCopyDialogs : public FlyingOpDialogs
{
public:
    bool appendAnswer = true;
    Answer overwriteAnswer = Answer::Yes;
    Answer createFolderAnswer = Answer::Yes;
    int cancelAtFile = -1; // progress answers "break off" before this file

    QStringList appendQuestions;
    QStringList overwriteQuestions;
    QStringList folderQuestions;
    QStringList messages;
    QStringList progressFiles;
    int started = 0;
    int finished = 0;

    bool confirmAppend(const QString& question) override
    {
        appendQuestions << question;
        return appendAnswer;
    }
    void copyStarted(int) override { ++started; }
    bool copyProgress(int done, int, const QString& sourceFile) override
    {
        progressFiles << sourceFile;
        // Returns false only when done equals cancelAtFile. The default of -1 matches no file
        // count, so the copy is never broken off; with 0, the report for the first file breaks it
        // off.
        return done != cancelAtFile;
    }
    void copyFinished() override { ++finished; }
    Answer confirmOverwrite(const QString& destinationFile) override
    {
        overwriteQuestions << destinationFile;
        return overwriteAnswer;
    }
    Answer confirmCreateFolder(const QString& folder) override
    {
        folderQuestions << folder;
        return createFolderAnswer;
    }
    void showMessage(const QString& text) override { messages << text; }
};
