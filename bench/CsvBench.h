#pragma once

#include <ostream>

// Spreadsheet export and import over a cellar of `cards` cards: export time, the round trip's
// differences, the preview time (and at half the size, to show it grows in line), and the import of
// new cards beside a bare prepared insert of the same rows.
void runCsvBench(std::ostream& out, int cards = 100000);
