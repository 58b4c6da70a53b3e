// Makes random loads and unloads through the movement class until it is killed.
// Arguments: the cellar file, a seed.

#include "CellarData.h"
#include "StockMovement.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <cstdio>

// Prints "ready" only once the tables are open, so a kill never lands while opening. It then loops
// until killed, each pass moving 1 to 5 bottles of a random card in or out.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: movement_crash_helper CELLAR SEED\n");
        return 2;
    }
    QRandomGenerator g(args.at(2).toUInt());
    CellarData data;
    data.connectTo(args.at(1));
    data.openTables();
    StockMovement movement(data);
    std::printf("ready\n");
    // stdout to a pipe is buffered; without the flush the parent's canReadLine would not see
    // "ready".
    std::fflush(stdout);
    DataSet& schede = data.Schede();
    for (;;) {
        schede.moveTo(g.bounded(schede.recordCount()));
        StockMovement::Boxes boxes;
        boxes.prAcq = g.bounded(100, 5000) / 100.0;
        // Half the movements carry no sale price (0.0); the others carry one from 1.00 to 89.99.
        boxes.prVen = g.bounded(2) ? 0.0 : g.bounded(100, 9000) / 100.0;
        boxes.quant = 1 + g.bounded(5);
        movement.make(g.bounded(2) ? StockMovement::Kind::Load : StockMovement::Kind::Unload, boxes);
    }
}
