#pragma once

#include <QString>

// True when another program has the cellar in the folder open: the cellar program, and every tool
// that connects to a cellar, holds a lock on the in-use marker beside the file ("sorvena.ldb") for as
// long as it is connected, and the lock ends with its process. A marker that nobody locks (left by a
// program that ended without closing, or naming a process id that was since reused) does not count.
// Ask before this program connects: its own connection holds the lock too.
bool cellarHeldByAnotherProgram(const QString& folder);
