#pragma once

#include <ostream>

// Prints the report figures: the delivered card list over 1,000, 10,000 and 100,000 cards to PDF, by
// the print path the command-line tool takes, beside the same rows drawn as bare text lines.
void runReportBench(std::ostream& out);
