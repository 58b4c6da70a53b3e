#pragma once

#include "FlyingOpDialogs.h"

#include <ostream>

// The document copy without dialogs: missing folders are created, an existing document is replaced
// only when overwriting was asked for, and what is skipped or said is written to the error stream.
class ConsoleFlyingOpDialogs : public FlyingOpDialogs
{
public:
    ConsoleFlyingOpDialogs(std::ostream& err, bool overwrite) : m_err(err), m_overwrite(overwrite) {}

    void copyStarted(int) override {}
    bool copyProgress(int, int, const QString&) override { return true; }
    void copyFinished() override {}
    Answer confirmOverwrite(const QString& destinationFile) override;
    Answer confirmCreateFolder(const QString&) override { return Answer::Yes; }
    void showMessage(const QString& text) override;

private:
    std::ostream& m_err;
    bool m_overwrite;
};
