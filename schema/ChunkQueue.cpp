/*
 * A bounded blocking queue between a producing and a consuming thread: push waits while depth
 * chunks are queued, and pop waits for a chunk or for close. One condition variable serves both
 * sides, so each change wakes every waiter. After close, pop still drains the queued chunks, while
 * cancel empties the queue at once.
 */
#include "ChunkQueue.h"

#include <utility>

bool ChunkQueue::push(QByteArray chunk)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_cancelled || int(m_chunks.size()) < m_depth; });
    if (m_cancelled)
        return false;
    m_chunks.push_back(std::move(chunk));
    m_changed.notify_all();
    return true;
}

void ChunkQueue::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_changed.notify_all();
}

bool ChunkQueue::pop(QByteArray& chunk)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_cancelled || m_closed || !m_chunks.empty(); });
    if (m_cancelled || m_chunks.empty())
        return false;
    chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    m_changed.notify_all();
    return true;
}

void ChunkQueue::cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_cancelled = true;
    m_chunks.clear();
    m_changed.notify_all();
}
