#pragma once

#include <QString>
#include <sys/stat.h>

// A temporary file of the program's naming ("mdbXXXXXX.tmp") in the folder, locked for as long as this
// object lives so that another copy's clean-up knows it is not stale; removed unless kept.
class LockedTempFile
{
public:
    // Failures are thrown as a HousekeepingFailure about errorFile.
    LockedTempFile(const QString& folder, const struct stat& cellar, const QString& errorFile);
    ~LockedTempFile();
    LockedTempFile(const LockedTempFile&) = delete;
    LockedTempFile& operator=(const LockedTempFile&) = delete;

    const QString& path() const { return m_path; }
    int fd() const { return m_fd; }
    void keep() { m_kept = true; }

    // Removes the files of this naming (and their journals) in the folder that no running copy holds.
    // Returns how many files went.
    static int removeStale(const QString& folder);

private:
    QString m_path;
    int m_fd = -1;
    bool m_kept = false;
};
