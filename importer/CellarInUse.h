#pragma once

#include <QString>

// True when a program other than this one has the cellar in the folder open: the cellar program,
// and every tool that connects to a cellar, lists itself in the in-use marker beside the file
// ("sorvena.ldb") while it is connected, and at least one entry there is a process that still runs.
// A marker left by a program that ended without closing does not count.
bool cellarHeldByAnotherProgram(const QString& folder);
