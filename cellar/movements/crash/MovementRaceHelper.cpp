// One of the two programs of a movement race: waits for "go" on its input, then makes COUNT
// one-bottle unloads of one card and COUNT one-bottle loads of another through the movement
// class, turn about, and prints "made UNLOADS LOADS".
// Arguments: the cellar (a file, or "server:" and a connection text), the code of the card to unload, the code of the card to load, COUNT.

#include "CellarData.h"
#include "DataSetError.h"
#include "MovementRace.h"
#include "StockMovement.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: movement_race_helper CELLAR UNLOAD_CODE LOAD_CODE COUNT\n");
        return 2;
    }
    const int count = args.at(4).toInt();
    CellarData data;
    int unloads = 0, loads = 0, failures = 0;
    try {
        if (args.at(1).startsWith(MovementRace::serverPrefix()))
            data.connectToServer(args.at(1).mid(MovementRace::serverPrefix().size()));
        else
            data.connectTo(args.at(1));
        data.openTables();
    } catch (const DataSetError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    StockMovement movement(data);
    std::printf("ready\n");
    std::fflush(stdout);
    std::string go;
    std::getline(std::cin, go);

    auto move = [&](const QString& code, StockMovement::Kind kind) {
        try {
            if (!data.Schede().locate(QStringLiteral("Codice"), code))
                throw DataSetError(QStringLiteral("card %1 not found").arg(code));
            StockMovement::Boxes boxes;
            boxes.prAcq = data.Schede().asFloat(QStringLiteral("Prezzo_Acq"));
            boxes.prVen = data.Schede().asFloat(QStringLiteral("Prezzo_Ven"));
            boxes.quant = 1;
            const StockMovement::Outcome outcome = movement.make(kind, boxes);
            if (outcome != StockMovement::Outcome::Done)
                throw DataSetError(QStringLiteral("movement refused (%1)").arg(int(outcome)));
            ++(kind == StockMovement::Kind::Unload ? unloads : loads);
        } catch (const DataSetError& e) {
            if (++failures <= 5)
                std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        }
    };
    for (int i = 0; i < count; ++i) {
        move(args.at(2), StockMovement::Kind::Unload);
        move(args.at(3), StockMovement::Kind::Load);
    }
    std::printf("made %d %d\n", unloads, loads);
    return failures == 0 ? 0 : 1;
}
