#pragma once

#include <QString>
#include <ostream>

// Start-up figures: the cellar program from process start until every window is created and the
// tables are open, on a cellar of 100,000 cards and 1,000,000 journal rows with the in-use marker
// present; and the start-up housekeeping against a copy and a vacuum by the engine's own tool.
void runStartupBench(std::ostream& out, const QString& self);
// The measured side of runStartupBench, in a process of its own: starts the program in folder and
// prints "ready PEAK_MB" once everything is up.
int runStartupChild(int& argc, char** argv, const QString& folder);
void runHousekeepingBench(std::ostream& out);
