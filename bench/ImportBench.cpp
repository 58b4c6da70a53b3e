#include "ImportBench.h"

void runImportBench(std::ostream& out)
{
    (void)out;
}
