#include "DemoCommand.h"

int demoCommand(const QStringList& args, std::ostream& out, std::ostream& err)
{
    Q_UNUSED(args)
    Q_UNUSED(out)
    err << "sorvena-tool: demo is not available yet\n";
    return 1;
}
