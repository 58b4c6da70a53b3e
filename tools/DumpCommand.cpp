#include "DumpCommand.h"

int dumpCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    Q_UNUSED(args)
    Q_UNUSED(out)
    err << "sorvena-tool: dump is not available yet\n";
    return 1;
}
