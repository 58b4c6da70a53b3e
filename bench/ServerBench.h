#pragma once

#include <ostream>

// Prints the figures of a cellar on a PostgreSQL server, against a private server it starts and stops
// itself: opening the cards against libpq's bare read, movements by three programs at once, how soon
// a commit shows in another program's held set, the copy of a cellar file against a bare COPY, and
// workstations killed in the middle of movements. Sizes from SORVENA_BENCH_SERVER_CARDS (100000),
// SORVENA_BENCH_SERVER_JOURNAL (1000000), SORVENA_BENCH_SERVER_MOVES (500), SORVENA_BENCH_SERVER_KILLS (100).
void runServerBench(std::ostream& out);
