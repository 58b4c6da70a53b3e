#pragma once

#include <ostream>

// Two programs moving bottles on one cellar at once (see MovementRace): the bottles lost, which
// must be none, and whether every touched card's stock still equals its journal. On 100,000 cards,
// or SORVENA_BENCH_SHARED_CARDS; 500 movements of each kind per program, or SORVENA_BENCH_SHARED_MOVES.
void runSharedMovementBench(std::ostream& out);
