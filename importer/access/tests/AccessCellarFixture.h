#pragma once

#include <QString>

// Access cellars made at test time by the writer script beside this file (python3).
class AccessCellarFixture
{
public:
    // Writes the named case ("plain", "deleted-moved", "types", a fault ...) to path; false with a
    // reason in error when the script could not run.
    static bool make(const QString& name, const QString& path, int cards = 20, int movements = 300,
                     QString* error = nullptr);
    // A script standing in for the converter's child, for the time limit and crash paths.
    static QString script(const QString& folder, const QString& name, const QByteArray& body);
    // Holds a lock on a byte range of the file, as Access's locks show on this system (Samba, Wine):
    // a write lock when write is true. The descriptor to close, or -1.
    static int holdAccessLock(const QString& path, bool write);
};
