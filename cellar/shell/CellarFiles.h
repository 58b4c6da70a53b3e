#pragma once

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

// The system calls the housekeeping makes on the cellar's files and folder; failures are thrown as a
// HousekeepingFailure naming the file.
namespace CellarFiles {

QByteArray native(const QString& path);

// The cellar's files take the cellar's owner where this account may give it (an administrator's), and
// otherwise its group, and its mode: whoever may read the cellar may read them too.
void followCellar(int fd, const struct stat& cellar);

// Anything at the cellar's name that is not a plain file (a folder, a pipe that would block the
// reader, a device) is refused before it is opened.
void requireRegular(const QString& path, const struct stat& st);

void syncFolder(const QString& folder);

bool sameTime(const struct timespec& a, const struct timespec& b);

// Gives the backup the cellar's modification time: the mark that it holds the cellar as it is now.
// Through fd when it is not negative, else through path.
void stamp(int fd, const QString& path, const struct timespec& mtime);

// Copies every byte of from into the open file to (from its start), then syncs it.
void copyInto(const QString& from, int to, const QString& toPath);

// The file or its folder cannot be written; why gets the system's words where it has any.
bool readOnly(const QString& file, const QString& folder, const struct stat& st, QString& why);

} // namespace CellarFiles
