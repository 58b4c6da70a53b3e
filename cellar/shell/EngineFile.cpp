/*
 * Opens a file through the engine's default file layer and writes into it at given offsets; the
 * layer's handle is allocated here in the size the layer asks for, and closed and freed with the
 * object.
 */
#include "EngineFile.h"

#include "CellarFiles.h"
#include "HousekeepingFailure.h"

#include <cstring>
#include <sqlite3.h>

EngineFile::EngineFile(const QString& path, const QString& errorFile)
    : m_name(CellarFiles::native(path)), m_errorFile(errorFile)
{
    m_vfs = sqlite3_vfs_find(nullptr);
    m_file = static_cast<sqlite3_file*>(sqlite3_malloc(m_vfs->szOsFile));
    if (!m_file)
        throw HousekeepingFailure{Housekeeping::Problem::Other, errorFile,
                                  QString::fromUtf8(sqlite3_errstr(SQLITE_NOMEM))};
    // The handle starts zeroed, so pMethods stays null unless the open fills it in.
    std::memset(m_file, 0, size_t(m_vfs->szOsFile));
    int flags = 0;
    const int rc =
        m_vfs->xOpen(m_vfs, m_name.constData(), m_file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MAIN_DB, &flags);
    // Success with pMethods still null is taken as failing to open; the handle is freed before
    // throwing.
    if (rc != SQLITE_OK || !m_file->pMethods) {
        sqlite3_free(m_file);
        m_file = nullptr;
        fail(rc == SQLITE_OK ? SQLITE_CANTOPEN : rc);
    }
}

EngineFile::~EngineFile()
{
    if (m_file) {
        m_file->pMethods->xClose(m_file);
        sqlite3_free(m_file);
    }
}

void EngineFile::write(const char* data, int bytes, qint64 offset)
{
    const int rc = m_file->pMethods->xWrite(m_file, data, bytes, offset);
    if (rc != SQLITE_OK)
        fail(rc);
}

void EngineFile::fail(int rc) const
{
    // The error names errorFile, which need not be the file being written.
    throw HousekeepingFailure{HousekeepingFailure::fromEngine(rc), m_errorFile,
                              QString::fromUtf8(sqlite3_errstr(rc))};
}
