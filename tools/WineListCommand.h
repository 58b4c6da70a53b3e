#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool wine-list-html DIR OUT_FOLDER [--url URL]": the wine list for guests as a static web
// page (index.html) and the QR code of its address (qr.png, qr.svg). Needs a QGuiApplication. The
// address is --url, else the cellar's setting [WineList] Address= in sorvena.ini; without one only the
// page is written. Returns the exit status.
int wineListHtmlCommand(const QStringList& args, std::ostream& out, std::ostream& err);
