#pragma once

#include <QString>

// What the import asks of the user: whether to add to a cellar that already holds rows, and for the
// document copy its progress, the two questions before overwriting a file and before creating a
// missing folder, and its closing message. The window answers with dialogs, the command line
// without them, tests with canned answers.
class FlyingOpDialogs
{
public:
    enum class Answer { Yes, YesToAll, No, Cancel };

    virtual ~FlyingOpDialogs() = default;

    // The new cellar already holds cards or movements (an earlier or interrupted import): true adds
    // the imported rows to them. The question says how many rows are there.
    virtual bool confirmAppend(const QString& question) = 0;

    virtual void copyStarted(int total) = 0;
    // Called before each file is copied; false breaks the copy off.
    virtual bool copyProgress(int done, int total, const QString& sourceFile) = 0;
    virtual void copyFinished() = 0;

    virtual Answer confirmOverwrite(const QString& destinationFile) = 0;
    virtual Answer confirmCreateFolder(const QString& folder) = 0;

    // A box with OK and Cancel and no caption of its own; the answer does not matter.
    virtual void showMessage(const QString& text) = 0;
};
