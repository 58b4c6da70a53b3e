#pragma once

#include <ostream>

// Prints the import figures: version-3 files into a new cellar, beside a raw SQLite bulk insert.
void runImportBench(std::ostream& out);
