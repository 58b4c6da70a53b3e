#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool dump ..." with the arguments after the command word; returns the exit status.
int dumpCommand(const QStringList& args, std::ostream& out, std::ostream& err);
