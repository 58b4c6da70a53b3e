#pragma once

#include "HousekeepingFailure.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

struct sqlite3;

// The engine's quick check of a file on a connection of its own, in a thread of its own: it reads the
// file beside the backup copy, which waits for its verdict before it takes the backup's name.
class ParallelCheck
{
public:
    explicit ParallelCheck(const QString& path);
    ~ParallelCheck();
    ParallelCheck(const ParallelCheck&) = delete;
    ParallelCheck& operator=(const ParallelCheck&) = delete;

    // Waits for the check, asking goOn (when given) all the while; throws what it found (a
    // HousekeepingFailure), or HousekeepingStopped.
    void wait(const std::function<bool()>& goOn = {});
    // Ends the check early; it then finds nothing.
    void interrupt();

private:
    std::optional<HousekeepingFailure> m_failure;
    std::mutex m_mutex;
    sqlite3* m_handle = nullptr;
    bool m_interrupted = false;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};
