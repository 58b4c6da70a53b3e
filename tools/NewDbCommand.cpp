#include "NewDbCommand.h"

int newdbCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    Q_UNUSED(args)
    Q_UNUSED(out)
    err << "sorvena-tool: newdb is not available yet\n";
    return 1;
}
