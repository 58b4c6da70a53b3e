#pragma once

#include <ostream>

// Prints the card window's figures over a generated cellar of 100,000 cards. Runs its own widget
// application (offscreen unless a platform is chosen).
int runCardsBench(int& argc, char** argv, std::ostream& out);
