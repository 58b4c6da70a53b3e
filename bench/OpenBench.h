#pragma once

#include <ostream>

// Prints the figures of opening the card table sorted, beside the engine's own ordered read, and the
// memory the card set holds, over a generated cellar of 100,000 cards.
void runOpenBench(std::ostream& out);
