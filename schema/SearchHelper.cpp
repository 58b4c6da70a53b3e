#include "SearchHelper.h"

#include <system_error>
#include <unistd.h>

SearchHelper::~SearchHelper()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        if (m_owner == long(getpid()))
            m_thread.join();
        else
            m_thread.detach(); // a forked copy: the thread ran in the parent only
    }
}

SearchHelper& SearchHelper::shared()
{
    static SearchHelper helper;
    return helper;
}

// With the lock held: whether the thread runs for this process, started now if it was not.
bool SearchHelper::startHere()
{
    if (m_stop || m_failed)
        return false;
    if (m_thread.joinable())
        return m_owner == long(getpid());
    try {
        m_thread = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
        m_failed = true;
        return false;
    }
    m_owner = long(getpid());
    return true;
}

bool SearchHelper::runBeside(const std::function<void()>& work)
{
    std::unique_lock<std::mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_busy || !startHere()) {
        if (lock.owns_lock())
            lock.unlock();
        work();
        return false;
    }
    m_busy = true;
    m_job = &work;
    m_taken = false;
    lock.unlock();
    m_wake.notify_one();
    work();
    lock.lock();
    const bool taken = m_taken;
    if (taken)
        m_done.wait(lock, [this] { return m_job == nullptr; });
    else
        m_job = nullptr; // the helper never began: nothing of the work is left to it
    m_busy = false;
    return taken;
}

void SearchHelper::serve()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || (m_job && !m_taken); });
        if (m_stop)
            return;
        m_taken = true;
        const std::function<void()>* job = m_job;
        lock.unlock();
        (*job)();
        lock.lock();
        m_job = nullptr;
        m_done.notify_all();
    }
}
