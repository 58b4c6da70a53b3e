#pragma once

#include <QStringList>
#include <ostream>

// "sorvena-tool copy-to-server DIR CONNECTION [--append]": the cellar file of DIR onto a server.
int copyToServerCommand(const QStringList& args, std::ostream& out, std::ostream& err);
// "sorvena-tool copy-from-server CONNECTION DIR": a new cellar file in DIR holding the server's cellar.
int copyFromServerCommand(const QStringList& args, std::ostream& out, std::ostream& err);
// "sorvena-tool backup --server CONNECTION FILE": the server's own dump of the cellar's database.
int backupCommand(const QStringList& args, std::ostream& out, std::ostream& err);
