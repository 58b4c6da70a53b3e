#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool import ..." with the arguments after the command word; returns the exit status.
int importCommand(const QStringList& args, std::ostream& out, std::ostream& err);
