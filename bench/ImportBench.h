#pragma once

#include <ostream>

// Prints the import figures: version-3 files into a new cellar, beside a raw SQLite bulk insert.
void runImportBench(std::ostream& out);

// The same 100,000 cards and 1,000,000 journal rows through a bare prepared insert of the engine's C
// interface into a new cellar: rows per second, best of rounds; negative after a failure.
double engineInsertRowsPerSecond(int rounds);
