#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>

// Chunks of bytes handed from one thread that makes them to another that sends them, at most a few
// waiting at a time, so that the maker never runs far ahead of the sender.
class ChunkQueue
{
public:
    explicit ChunkQueue(int depth) : m_depth(depth) {}

    // Waits for room; false once the taker has given up, and the chunk is dropped.
    bool push(QByteArray chunk);
    // The maker has no more chunks.
    void close();
    // Waits for the next chunk; false when the maker has closed and every chunk was taken.
    bool pop(QByteArray& chunk);
    // The taker wants no more: a waiting or later push returns false at once.
    void cancel();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_chunks;
    int m_depth;
    bool m_closed = false;
    bool m_cancelled = false;
};
