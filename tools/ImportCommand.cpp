#include "ImportCommand.h"

int importCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    Q_UNUSED(args)
    Q_UNUSED(out)
    err << "sorvena-tool: import is not available yet\n";
    return 1;
}
