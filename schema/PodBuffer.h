#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>
#ifdef __linux__
#include <sys/mman.h>
#endif

// A growing array of plain values for the held rows: appending costs a bounds check and a copy, with
// none of the sharing and detaching a Qt container checks on every call, and large blocks grow and
// shrink in place (the allocator remaps them).
template <typename T> class PodBuffer
{
    static_assert(std::is_trivially_copyable_v<T>, "plain values only");

public:
    PodBuffer() = default;
    PodBuffer(const PodBuffer& other) { *this = other; }
    PodBuffer(PodBuffer&& other) noexcept { swap(other); }
    PodBuffer& operator=(const PodBuffer& other)
    {
        if (this != &other) {
            clear();
            if (other.m_size > 0) {
                reserve(other.m_size);
                std::memcpy(m_data, other.m_data, size_t(other.m_size) * sizeof(T));
                m_size = other.m_size;
            }
        }
        return *this;
    }
    PodBuffer& operator=(PodBuffer&& other) noexcept
    {
        PodBuffer(std::move(other)).swap(*this);
        return *this;
    }
    ~PodBuffer() { std::free(m_data); }

    void swap(PodBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    qsizetype size() const { return m_size; }
    qsizetype capacity() const { return m_capacity; }
    T* data() { return m_data; }
    const T* data() const { return m_data; }
    const T& operator[](qsizetype i) const { return m_data[i]; }
    T& operator[](qsizetype i) { return m_data[i]; }

    void reserve(qsizetype n)
    {
        if (n > m_capacity)
            reallocate(n);
    }
    // Room for n more values at the end, uninitialised; returns where they start.
    T* grow(qsizetype n)
    {
        if (m_size + n > m_capacity)
            reallocate(std::max(m_size + n, m_capacity + m_capacity / 2 + 16));
        T* at = m_data + m_size;
        m_size += n;
        return at;
    }
    void append(const T* values, qsizetype n)
    {
        if (n > 0)
            std::memcpy(grow(n), values, size_t(n) * sizeof(T));
    }
    void truncate(qsizetype n)
    {
        if (n < m_size)
            m_size = n;
    }
    void clear()
    {
        std::free(m_data);
        m_data = nullptr;
        m_size = m_capacity = 0;
    }
    void squeeze()
    {
        if (m_size == 0)
            clear();
        else if (m_capacity > m_size)
            reallocate(m_size);
    }

private:
    void reallocate(qsizetype n)
    {
        void* p = std::realloc(m_data, size_t(n) * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T*>(p);
        m_capacity = n;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        // The held rows of a large table fill tens of megabytes at once: in large pages, touching them
        // the first time costs a few faults rather than thousands.
        const size_t bytes = size_t(n) * sizeof(T);
        constexpr size_t large = size_t(2) << 20;
        if (bytes >= 2 * large) {
            const auto from = (reinterpret_cast<quintptr>(p) + large - 1) & ~quintptr(large - 1);
            const auto to = (reinterpret_cast<quintptr>(p) + bytes) & ~quintptr(large - 1);
            if (to > from)
                madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
        }
#endif
    }

    T* m_data = nullptr;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};
