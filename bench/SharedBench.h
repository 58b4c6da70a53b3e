#pragma once

#include <QStringList>
#include <ostream>

// Prints the figures of a cellar shared with other writers: edits of the same card by two processes
// (every overlap met, none lost), how soon an idle card set shows another process's commit, and what
// looking for such a commit costs when there is none. Child processes run this program again.
void runSharedBench(std::ostream& out, const QString& program);

// The child sides: "shared-editor PATH ID NAME COUNT" edits one card COUNT times and prints one line
// per store ("original new asked"); "shared-writer PATH ID TEXT" stores TEXT in the card's notes and
// prints the time of the commit. Returns the exit code.
int runSharedChild(const QStringList& args);
