#pragma once

#include <QString>

class Database;

// A cellar made before a print was delivered gets it when the program opens the cellar: each print of
// a new cellar's catalogue that the cellar was never given is added after the rows it has. A print is
// given once: its template is noted in the side table "Stampe_consegnate" (a new cellar has them all
// noted), so a delivered print the user removed from the catalogue stays removed, and rows the user
// changed or added are never touched. A catalogue row that already uses the template (or the caption)
// counts as the print. A cellar that lacks nothing is only read.
class DeliveredPrints
{
public:
    // One transaction, serialised with any other program doing the same; returns how many prints were
    // added. Throws DataSetError; the catalogue is then as it was.
    static int addMissing(Database& db);
};
