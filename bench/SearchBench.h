#pragma once

#include <ostream>

// Prints the card-search figures over a generated cellar of 100,000 cards.
void runSearchBench(std::ostream& out);
