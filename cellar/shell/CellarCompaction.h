#pragma once

#include <functional>

class EngineConnection;

// The compaction of a cellar with free pages, inside the database file itself (atomic through the
// engine's journal), so the cellar keeps its inode, links, owner and mode: a cellar made for
// incremental vacuum moves only the pages that lie past the free ones; an older cellar is rebuilt
// whole once and made so.
class CellarCompaction
{
public:
    // goOn, when given, is asked all through whether to go on; stopped, the engine rolls the half-done
    // compaction back and HousekeepingStopped is thrown. Failures are thrown as a HousekeepingFailure.
    static void run(EngineConnection& db, const std::function<bool()>& goOn);
};
