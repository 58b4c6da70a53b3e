/*
 * Wraps SQLite's default VFS in one named faultydisk, which passes every call through to the real
 * file but asks the policy before each write. install copies the default VFS once, replaces xOpen
 * and the method table, and registers the copy as the default. Each opened file becomes a File
 * that holds the real handle and the file's name, and g_writes counts writes per name. uninstall
 * makes the real VFS the default again and drops the policy.
 */
#include "FaultyDisk.h"

#include <map>
#include <sqlite3.h>
#include <string>

namespace {

// base must come first: SQLite hands out a pointer to the szOsFile bytes it allocated, which is
// cast back to File.
struct File
{
    sqlite3_file base;
    sqlite3_file* real;
    std::string* name;
};

sqlite3_vfs g_vfs;
sqlite3_vfs* g_real = nullptr;
sqlite3_io_methods g_methods;
FaultyDisk::Policy g_policy;
// Counts writes per file name since the last install; keying by name means a reopened file
// continues its count.
std::map<std::string, int> g_writes;

sqlite3_file* real(sqlite3_file* f)
{
    return reinterpret_cast<File*>(f)->real;
}

int xClose(sqlite3_file* f)
{
    File* file = reinterpret_cast<File*>(f);
    const int rc = file->real->pMethods ? file->real->pMethods->xClose(file->real) : SQLITE_OK;
    sqlite3_free(file->real);
    delete file->name;
    return rc;
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 o)
{
    return real(f)->pMethods->xRead(real(f), p, n, o);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 o)
{
    File* file = reinterpret_cast<File*>(f);
    if (g_policy) {
        // The counter is incremented before the call, so a file's first write is number 1; any
        // non-OK code goes back to SQLite and the real file is not written.
        const int rc = g_policy(*file->name, ++g_writes[*file->name]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return file->real->pMethods->xWrite(file->real, p, n, o);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 s)
{
    return real(f)->pMethods->xTruncate(real(f), s);
}
int xSync(sqlite3_file* f, int flags)
{
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file* f, sqlite3_int64* s)
{
    return real(f)->pMethods->xFileSize(real(f), s);
}
int xLock(sqlite3_file* f, int l)
{
    return real(f)->pMethods->xLock(real(f), l);
}
int xUnlock(sqlite3_file* f, int l)
{
    return real(f)->pMethods->xUnlock(real(f), l);
}
int xCheckReservedLock(sqlite3_file* f, int* r)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), r);
}
int xFileControl(sqlite3_file* f, int op, void* a)
{
    return real(f)->pMethods->xFileControl(real(f), op, a);
}
int xSectorSize(sqlite3_file* f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}

int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    File* file = reinterpret_cast<File*>(f);
    // Cleared first because SQLite calls xClose only on a file whose pMethods is set, so a failed
    // open must leave it null.
    file->base.pMethods = nullptr;
    // The real file gets its own block of the size the real VFS asks for; File only holds a
    // pointer to it.
    file->real = static_cast<sqlite3_file*>(sqlite3_malloc(g_real->szOsFile));
    if (!file->real)
        return SQLITE_NOMEM;
    file->real->pMethods = nullptr;
    const int rc = g_real->xOpen(g_real, name, file->real, flags, outFlags);
    // The real open may fail, or succeed without setting methods; in either case the block is
    // freed and no name is allocated.
    if (rc != SQLITE_OK || !file->real->pMethods) {
        sqlite3_free(file->real);
        return rc;
    }
    file->name = new std::string(name ? name : "");
    file->base.pMethods = &g_methods;
    return SQLITE_OK;
}

} // namespace

void FaultyDisk::install(Policy policy)
{
    // Done only once: a later install only replaces the policy and resets the counts.
    if (!g_real) {
        g_real = sqlite3_vfs_find(nullptr);
        g_vfs = *g_real;
        // Version 1 limits SQLite to the first-version VFS entry points; xOpen is the only one
        // replaced, the rest remain the real VFS's own.
        g_vfs.iVersion = 1;
        g_vfs.zName = "faultydisk";
        g_vfs.szOsFile = int(sizeof(File));
        g_vfs.xOpen = xOpen;
        g_methods = sqlite3_io_methods{};
        // Version 1 I/O methods have no shared-memory calls, so databases opened through this
        // layer cannot use WAL mode.
        g_methods.iVersion = 1;
        g_methods.xClose = xClose;
        g_methods.xRead = xRead;
        g_methods.xWrite = xWrite;
        g_methods.xTruncate = xTruncate;
        g_methods.xSync = xSync;
        g_methods.xFileSize = xFileSize;
        g_methods.xLock = xLock;
        g_methods.xUnlock = xUnlock;
        g_methods.xCheckReservedLock = xCheckReservedLock;
        g_methods.xFileControl = xFileControl;
        g_methods.xSectorSize = xSectorSize;
        g_methods.xDeviceCharacteristics = xDeviceCharacteristics;
    }
    g_policy = std::move(policy);
    g_writes.clear();
    // The 1 makes this VFS the default, so every connection opened afterwards goes through it.
    sqlite3_vfs_register(&g_vfs, 1);
}

void FaultyDisk::uninstall()
{
    if (g_real) {
        sqlite3_vfs_unregister(&g_vfs);
        // Registering the real VFS with 1 makes it the default again; files that are already open
        // keep their wrapper until they are closed.
        sqlite3_vfs_register(g_real, 1);
    }
    g_policy = nullptr;
}
