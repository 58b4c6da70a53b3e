#pragma once

#include <QString>

// Puts the backup back under the cellar's name, writing into the cellar file itself (so its links,
// owner and mode stay) after a copy of the damaged file was kept aside under a new name in the folder.
// The backup is never touched.
class BackupRestore
{
public:
    // Returns the name the damaged file was kept under. Failures are thrown as a HousekeepingFailure.
    static QString run(const QString& folder, const QString& cellar, const QString& backup);
};
