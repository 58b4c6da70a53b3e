#pragma once

#include <QStringList>
#include <istream>
#include <ostream>

// "sorvena-tool export-csv DIR OUT [--journal] [--from D] [--to D]": the cards, or the journal rows
// of a date range, as a spreadsheet file. Returns the exit status.
int exportCsvCommand(const QStringList& args, std::ostream& out, std::ostream& err);

// "sorvena-tool import-csv DIR FILE [--format F] [--map FILE] [--dry-run] [--yes]": the preview's
// figures and the rows that would not be imported on standard output, then, after a yes (typed, or
// --yes), the import. Returns the exit status.
int importCsvCommand(const QStringList& args, std::istream& in, std::ostream& out, std::ostream& err);
