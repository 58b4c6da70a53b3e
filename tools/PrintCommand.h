#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool print DIR ...": the print path of the cellar program without windows, to a PDF
// or text file. Needs a QGuiApplication. Returns the exit status.
int printCommand(const QStringList& args, std::ostream& out, std::ostream& err);
