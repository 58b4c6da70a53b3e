#pragma once

#include <ostream>

// Prints the figures of a cellar on a PostgreSQL server, against a private server it starts and stops
// itself: opening the cards against libpq's bare read, movements by three programs at once, how soon
// a commit shows in another program's held set, the copy of a cellar file against a bare COPY, and
// workstations killed in the middle of movements. Sizes from SORVENA_BENCH_SERVER_CARDS (100000),
// SORVENA_BENCH_SERVER_JOURNAL (1000000), SORVENA_BENCH_SERVER_MOVES (500), SORVENA_BENCH_SERVER_KILLS (100);
// the copy and the open take turns with their bare counterparts over SORVENA_BENCH_SERVER_COPY_ROUNDS (3)
// and SORVENA_BENCH_SERVER_OPEN_ROUNDS (5) rounds, the best of each counting.
void runServerBench(std::ostream& out);
