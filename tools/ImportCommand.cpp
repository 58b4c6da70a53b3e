/*
 * Forwards the import command's arguments and streams unchanged to ImportCommandLine::run and
 * returns its status.
 */
#include "ImportCommand.h"

#include "ImportCommandLine.h"

int importCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    return ImportCommandLine::run(args, out, err);
}
