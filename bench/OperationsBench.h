#pragma once

#include <ostream>

// Daily operations over a cellar of `cards` cards and `journalRows` journal rows: the journal window's
// read of one card's movements, one year's statistics by month and reason beside the same SQL
// aggregate, and the posting of a stock-take with a tenth of the cards differing beside the same
// movements made one by one in SQL.
void runOperationsBench(std::ostream& out, int cards = 100000, int journalRows = 1000000);
