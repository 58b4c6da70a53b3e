#pragma once

#include <ostream>

// Prints the Access conversion figures: an Access cellar made with the test writer converted into a
// new cellar, beside the bare prepared insert of the import benchmark.
void runConvertBench(std::ostream& out);
