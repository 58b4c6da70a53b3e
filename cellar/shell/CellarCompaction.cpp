#include "CellarCompaction.h"

#include "EngineConnection.h"
#include "HousekeepingFailure.h"
#include "HousekeepingStopped.h"

#include <QScopeGuard>
#include <sqlite3.h>

namespace {

// Largest cellar compacted with the rebuilt copy held in memory.
constexpr qint64 kCompactInMemory = 384LL << 20;

// Lets the progress sink stop a statement of the engine half-way; the engine then rolls it back.
struct Interruption
{
    const std::function<bool()>& goOn;
    bool stopped = false;

    static int handler(void* self)
    {
        auto* i = static_cast<Interruption*>(self);
        i->stopped = i->stopped || !i->goOn();
        return i->stopped ? 1 : 0;
    }
};

} // namespace

void CellarCompaction::run(EngineConnection& db, const std::function<bool()>& goOn)
{
    Interruption interruption{goOn};
    if (goOn)
        sqlite3_progress_handler(db.handle(), 1000, &Interruption::handler, &interruption);
    const auto unwatch = qScopeGuard([&db] { sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr); });
    try {
        db.exec("PRAGMA synchronous=FULL");
        const qint64 autoVacuum = db.number("PRAGMA auto_vacuum");
        if (autoVacuum == 2) {
            // Moves the pages that lie past the free ones into them and cuts the file short:
            // atomically through the engine's journal, which holds only the pages that move.
            db.exec("PRAGMA incremental_vacuum");
        } else {
            // An older cellar is rebuilt whole once, and from then on gives its free pages back
            // in place as above.
            if (autoVacuum == 0)
                db.exec("PRAGMA auto_vacuum=INCREMENTAL");
            // The rebuilt file is made in memory and held in the cache until it is written back,
            // so the journal is synced once rather than at every spill; a very large cellar uses
            // files.
            const qint64 bytes = db.number("PRAGMA page_count") * db.number("PRAGMA page_size");
            if (bytes <= kCompactInMemory) {
                db.exec("PRAGMA temp_store=MEMORY");
                db.exec(
                    QStringLiteral("PRAGMA cache_size=-%1").arg(bytes / 1024 + 1024).toUtf8().constData());
            }
            // Rewrites the file in place, atomically through the engine's journal.
            db.exec("VACUUM");
        }
    } catch (const HousekeepingFailure&) {
        // Stopped half-way, the engine has rolled the compaction back.
        if (interruption.stopped)
            throw HousekeepingStopped();
        throw;
    }
}
