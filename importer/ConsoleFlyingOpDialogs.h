#pragma once

#include "FlyingOpDialogs.h"

#include <ostream>

// The import without dialogs: rows are added to a cellar already holding some only when appending
// was asked for, missing folders are created, an existing document is replaced only when
// overwriting was asked for, and what is skipped or said is written to the error stream.
class ConsoleFlyingOpDialogs : public FlyingOpDialogs
{
public:
    ConsoleFlyingOpDialogs(std::ostream& err, bool overwrite, bool append = false)
        : m_err(err), m_overwrite(overwrite), m_append(append)
    {
    }

    bool confirmAppend(const QString&) override { return m_append; }
    void copyStarted(int) override {}
    bool copyProgress(int, int, const QString&) override { return true; }
    void copyFinished() override {}
    Answer confirmOverwrite(const QString& destinationFile) override;
    Answer confirmCreateFolder(const QString&) override { return Answer::Yes; }
    void showMessage(const QString& text) override;

private:
    std::ostream& m_err;
    bool m_overwrite;
    bool m_append;
};
