#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool newdb ..." with the arguments after the command word; returns the exit status.
int newdbCommand(const QStringList& args, std::ostream& out, std::ostream& err);
