/*
 * Runs the cellar check on a read-only connection in a thread that the constructor starts. The
 * thread publishes its engine handle under the mutex so that interrupt can call sqlite3_interrupt
 * on it. wait polls every 20 ms while asking goOn; a stop interrupts the check and throws
 * HousekeepingStopped, and otherwise any failure found is thrown again in the caller's thread.
 */
#include "ParallelCheck.h"

#include "EngineConnection.h"
#include "HousekeepingStopped.h"

#include <QScopeGuard>
#include <chrono>
#include <sqlite3.h>

ParallelCheck::ParallelCheck(const QString& path)
    : m_thread([this, path] {
          try {
              EngineConnection db(path, SQLITE_OPEN_READONLY);
              {
                  const std::lock_guard<std::mutex> lock(m_mutex);
                  // A check interrupted before the connection opened never publishes its handle
                  // and skips the check.
                  m_handle = m_interrupted ? nullptr : db.handle();
              }
              // The guard is declared after db, so it clears the handle under the lock before the
              // connection closes, and interrupt never reaches a closed handle.
              const auto unregister = qScopeGuard([this] {
                  const std::lock_guard<std::mutex> lock(m_mutex);
                  m_handle = nullptr;
              });
              if (!m_interrupted)
                  db.checkCellar();
          } catch (const HousekeepingFailure& failure) {
              m_failure = failure;
          } catch (...) {
              m_failure = HousekeepingFailure{Housekeeping::Problem::Other, path, QString()};
          }
          // m_done is set last; m_failure is read only after the join.
          m_done = true;
      })
{
}

ParallelCheck::~ParallelCheck()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ParallelCheck::wait(const std::function<bool()>& goOn)
{
    while (goOn && !m_done) {
        if (!goOn()) {
            interrupt();
            throw HousekeepingStopped();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_failure)
        throw *m_failure;
}

void ParallelCheck::interrupt()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_interrupted = true;
        if (m_handle)
            sqlite3_interrupt(m_handle);
    }
    if (m_thread.joinable())
        m_thread.join();
    // The failure of an interrupted check is dropped, so it reports nothing.
    m_failure.reset();
}
