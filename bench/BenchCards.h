#pragma once

#include <QString>

// A new cellar at path holding count cards of made-up but varied wines, the same on every run.
void writeBenchCards(const QString& path, int count);
