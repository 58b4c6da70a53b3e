/*
 * Finds the cellar file in the folder and asks whether its in-use marker is held.
 */
#include "CellarInUse.h"

#include "CellarSchema.h"
#include "Database.h"

#include <QDir>

bool cellarHeldByAnotherProgram(const QString& folder)
{
    return Database::markerHeld(QDir(folder).filePath(CellarSchema::fileName()));
}
