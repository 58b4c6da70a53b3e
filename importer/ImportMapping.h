#pragma once

#include "ImportConversion.h"

#include <vector>

// Which version-3 field fills which cellar column, and how.
struct ImportColumn
{
    const char* v3Field;
    const char* column;
    ImportConversion::Kind conversion;
};

class ImportMapping
{
public:
    static const std::vector<ImportColumn>& cards();   // sorvena3.d -> Schede
    static const std::vector<ImportColumn>& journal(); // giornale3.d -> Giornale
};
