#pragma once

#include <ostream>

// Prints the crash-trial figures (kills of a helper in the middle of its movements) and the speed of
// a movement and of the journal clean-up on a cellar of 100,000 cards and 1,000,000 journal rows,
// each beside the same work done straight through SQLite.
void runMovementBench(std::ostream& out, int kills);
