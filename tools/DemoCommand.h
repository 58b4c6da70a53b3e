#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool demo DIR": fills DIR with a demo cellar; returns the exit status.
int demoCommand(const QStringList& args, std::ostream& out, std::ostream& err);
