#pragma once

#include <QStringList>

#include <ostream>

// "sorvena-tool import OLD NEW [--password P] [--overwrite]": the import of the window without
// dialogs. Prints the log lines on out; exit status 0 on success, 1 after the error lines, 2 for a
// wrong command line.
class ImportCommandLine
{
public:
    static int run(const QStringList& args, std::ostream& out, std::ostream& err);
    static const char* usage();
};
