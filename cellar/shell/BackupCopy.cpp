/*
 * Makes the cellar's backup from a connection that holds its read transaction. write picks the
 * engine's online backup when the journal mode is WAL and a raw byte copy otherwise, and writes
 * into a LockedTempFile. It then syncs and stamps the copy and renames it to the backup's name.
 * Both copy paths report their first chunk through m_step and their progress through m_goOn; a
 * false answer ends the copy with HousekeepingStopped. Engine errors become a HousekeepingFailure
 * that names the cellar or the backup.
 */
#include "BackupCopy.h"

#include "CellarFiles.h"
#include "EngineConnection.h"
#include "EngineFile.h"
#include "HousekeepingFailure.h"
#include "HousekeepingStopped.h"
#include "LockedTempFile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

using CellarFiles::native;
using Problem = Housekeeping::Problem;

namespace {

// The first column of a statement's first row, as text.
QByteArray pragmaText(sqlite3* db, const char* sql, const QString& file)
{
    // rc keeps the last engine result: SQLITE_ROW or SQLITE_DONE from the step, or the code of a
    // failed prepare. Any other value is thrown only after the statement is finalized. When the
    // statement yields no row, the result stays empty.
    sqlite3_stmt* statement = nullptr;
    QByteArray out;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(statement)) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE && rc != SQLITE_OK)
        throw HousekeepingFailure{HousekeepingFailure::fromEngine(rc), file,
                                  QString::fromUtf8(sqlite3_errmsg(db))};
    return out;
}

} // namespace

BackupCopy::BackupCopy(const QString& folder, const QString& cellar, const QString& backup, int pagesPerStep,
                       std::function<void(const char*)> step, std::function<bool(qint64, qint64)> goOn)
    : m_folder(folder), m_cellar(cellar), m_backup(backup), m_pagesPerStep(pagesPerStep),
      m_step(std::move(step)), m_goOn(std::move(goOn))
{
}

void BackupCopy::write(sqlite3* source, const struct stat& cellarStat,
                       const std::function<void()>& beforeRename)
{
    LockedTempFile temp(m_folder, cellarStat, m_backup);
    // The journal mode is compared with "wal" ignoring case.
    if (pragmaText(source, "PRAGMA journal_mode", m_cellar).compare("wal", Qt::CaseInsensitive) == 0)
        copyByPages(source, temp.path());
    else
        copyFile(source, temp.path());
    // The bytes are forced to disk before the name can point at them.
    if (::fsync(temp.fd()) != 0)
        HousekeepingFailure::raiseSystem(m_backup);
    CellarFiles::stamp(temp.fd(), temp.path(), cellarStat.st_mtim);
    // If beforeRename throws, keep is never reached and the backup under its old name stays as it
    // was.
    beforeRename();
    m_step("backup-written");
    // rename replaces any existing backup in a single step, so there is never a half-written file
    // under the backup's name.
    if (::rename(native(temp.path()).constData(), native(m_backup).constData()) != 0)
        HousekeepingFailure::raiseSystem(m_backup);
    // keep comes only after the rename succeeded, so every earlier failure leaves the temporary
    // file unkept.
    temp.keep();
    m_step("backup-renamed");
    // The folder is synced so the rename itself survives a crash.
    CellarFiles::syncFolder(m_folder);
}

// The database file's bytes as they are, read through the connection's own file while it holds its
// read transaction, so that no writer can change them half-way.
void BackupCopy::copyFile(sqlite3* source, const QString& to)
{
    sqlite3_file* from = nullptr;
    if (sqlite3_file_control(source, "main", SQLITE_FCNTL_FILE_POINTER, &from) != SQLITE_OK || !from ||
        !from->pMethods)
        throw HousekeepingFailure{Problem::Other, m_cellar, QStringLiteral("no file behind the connection")};
    // bytes is the whole database size: page_count times page_size.
    const qint64 pageSize = pragmaText(source, "PRAGMA page_size", m_cellar).toLongLong();
    const qint64 bytes = pragmaText(source, "PRAGMA page_count", m_cellar).toLongLong() * pageSize;
    // The file layer moves at most one largest page per call.
    const qint64 piece = std::max<qint64>(pageSize, 65536 / pageSize * pageSize);
    // Here m_pagesPerStep pages are clamped into one page up to piece, and a value of 0 or less
    // counts as 1. For example, 100 pages of 4096 bytes (409600) become 65536.
    const qint64 chunk = std::clamp<qint64>(qint64(std::max(1, m_pagesPerStep)) * pageSize, pageSize, piece);
    std::unique_ptr<char[]> buffer(new char[size_t(chunk)]);
    EngineFile target(to, m_backup);
    for (qint64 at = 0; at < bytes; at += chunk) {
        // Only the last read can be shorter than a chunk.
        const int n = int(std::min(chunk, bytes - at));
        const int rc = from->pMethods->xRead(from, buffer.get(), n, at);
        if (rc != SQLITE_OK) {
            // A file shorter than its pages is damaged.
            const int code = rc == SQLITE_IOERR_SHORT_READ ? SQLITE_CORRUPT : rc;
            throw HousekeepingFailure{HousekeepingFailure::fromEngine(code), m_cellar,
                                      QString::fromUtf8(sqlite3_errstr(code))};
        }
        target.write(buffer.get(), n, at);
        // m_step("backup-partial") fires once, after the first chunk is written.
        if (at == 0)
            m_step("backup-partial");
        // Progress is given in bytes done out of the total.
        if (!m_goOn(at + n, bytes))
            throw HousekeepingStopped();
    }
}

// A database kept in write-ahead mode has part of its pages outside the file: the engine's online
// backup copies what a reader sees.
void BackupCopy::copyByPages(sqlite3* source, const QString& to)
{
    EngineConnection target(to, SQLITE_OPEN_READWRITE);
    // The temporary file is thrown away on any failure and synced once at the end.
    target.exec("PRAGMA journal_mode=OFF");
    target.exec("PRAGMA synchronous=OFF");
    sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source, "main");
    if (!copy)
        target.fail(sqlite3_extended_errcode(target.handle()), m_backup);
    int rc;
    bool first = true;
    // Each step copies m_pagesPerStep pages. SQLITE_OK means more pages remain, so the loop ends
    // on SQLITE_DONE or on an error.
    while ((rc = sqlite3_backup_step(copy, m_pagesPerStep)) == SQLITE_OK) {
        if (first)
            m_step("backup-partial");
        first = false;
        const int pages = sqlite3_backup_pagecount(copy);
        // Progress is given in pages done out of the current page count.
        if (!m_goOn(pages - sqlite3_backup_remaining(copy), pages)) {
            // The backup object is released before the stop is thrown.
            sqlite3_backup_finish(copy);
            throw HousekeepingStopped();
        }
    }
    sqlite3_backup_finish(copy);
    if (rc != SQLITE_DONE) {
        const Problem problem = HousekeepingFailure::fromEngine(rc);
        // Damage or a non-database is the cellar's fault. Any other failure, a full disk for
        // example, is blamed on the backup file.
        const bool cellarsFault = problem == Problem::Damaged || problem == Problem::NotADatabase;
        throw HousekeepingFailure{problem, cellarsFault ? m_cellar : m_backup,
                                  QString::fromUtf8(sqlite3_errstr(rc))};
    }
}
