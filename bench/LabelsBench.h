#pragma once

#include <ostream>

// Prints the label figures: tags bottle tags (one per card) to PDF through the delivered bottle tag
// sheet, beside the delivered card list printed over as many cards as fill the same number of pages,
// in the same run.
void runLabelsBench(std::ostream& out, int tags);
