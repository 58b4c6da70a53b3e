#pragma once

#include <ostream>

// Long kill runs of sorvena-tool: part is "print-kills", "import-kills" or "convert-kills".
void runKillBench(std::ostream& out, const char* part, int kills);
