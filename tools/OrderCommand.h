#pragma once

#include <QStringList>
#include <ostream>

// Runs "sorvena-tool orders DIR [--save | --receive LINE QTY | --export ORDER OUT]": purchase orders from
// the reorder list. Without an option it lists what the reorder list proposes and the orders still
// open; --save saves the proposal, one order per supplier; --receive loads QTY bottles of an order line
// into the cellar; --export writes an order as PDF or CSV (by OUT's extension). Needs a
// QGuiApplication. Returns the exit status.
int ordersCommand(const QStringList& args, std::ostream& out, std::ostream& err);
