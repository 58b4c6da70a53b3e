#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool convert ACCESS_FILE DIR": DIR/sorvena.mdb made from an Access cellar.
int convertCommand(const QStringList& args, std::ostream& out, std::ostream& err);
