#include "SearchBlock.h"

#include "FoldCase.h"
#include "RowStore.h"
#include "SearchHelper.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#ifdef __linux__
#include <sched.h>
#endif
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Whether the needle's inner bytes (all but the first and the last, which the caller compared) follow
// at p: inline, since a call in a scanning loop would push its registers out to memory.
inline bool innerMatches(const char* p, const char* needle, size_t n)
{
    for (size_t i = 1; i + 1 < n; ++i)
        if (p[i] != needle[i])
            return false;
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SORVENA_WIDE_SEARCH 1
// Places from at on where the needle's first byte stands and its last byte n - 1 places further.
__attribute__((target("avx2"), always_inline)) inline __m256i candidatesAt(const char* at, size_t n,
                                                                           __m256i first, __m256i last)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + n - 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last));
}

// As findIn below, sixty-four places a round, on processors that have the wider registers. The
// round only tells whether any place holds a candidate; the candidates are looked at outside it.
__attribute__((target("avx2"))) const char* findInWide(const char* p, const char* lastStart,
                                                       const char* needle, size_t n)
{
    const __m256i first = _mm256_set1_epi8(needle[0]);
    const __m256i last = _mm256_set1_epi8(needle[n - 1]);
    while (lastStart + 1 - p >= 64) {
        const __m256i m0 = candidatesAt(p, n, first, last);
        const __m256i m1 = candidatesAt(p + 32, n, first, last);
        const __m256i any = _mm256_or_si256(m0, m1);
        if (_mm256_testz_si256(any, any)) {
            p += 64;
            continue;
        }
        quint64 mask =
            quint64(unsigned(_mm256_movemask_epi8(m0))) | (quint64(unsigned(_mm256_movemask_epi8(m1))) << 32);
        while (mask) {
            const int bit = __builtin_ctzll(mask);
            if (innerMatches(p + bit, needle, n))
                return p + bit;
            mask &= mask - 1;
        }
        p += 64;
    }
    while (lastStart + 1 - p >= 32) {
        unsigned mask = unsigned(_mm256_movemask_epi8(candidatesAt(p, n, first, last)));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (innerMatches(p + bit, needle, n))
                return p + bit;
            mask &= mask - 1;
        }
        p += 32;
    }
    return p; // no match before p; fewer than 32 places are left
}

const char* findIn(const char* from, const char* end, const char* needle, size_t n);

// Every match from p on, in one pass: onHit(at, matched) gets each place whose first and last bytes are
// the needle's, with whether the whole needle stands there, and answers where a plain search would go
// on (the end of the row). Each round tests 64 places for the needle's first byte with its last byte
// n - 1 further on, and only asks which places those are when any is: most rounds hold none, and a
// mask costs more than the test. A candidate is then taken without a further branch: the needle
// compared whole in one step, and the answer handed on rather than acted upon. On a common text (a
// fifth of the rows hold it) the branches a processor cannot foresee, not the comparing, cost most; so
// the scan goes on past a hit, since leaving the round and starting another one at the row's end costs
// more than the rest of the row, unless SkipRows: a needle that stands in a row several times over.
template <bool SkipRows, typename OnHit>
__attribute__((target("avx2"))) void findAllWide(const char* p, const char* end, const char* needle, size_t n,
                                                 OnHit&& onHit)
{
    if (n == 0 || size_t(end - p) < n)
        return;
    // With SkipRows, the places before resume lie in a row already found.
    const char* resume = p;
    if (n >= 2 && n <= 64 && end - p >= 192) {
        // Rounds start on a 64-byte boundary, so the first byte's reads never straddle two cache lines;
        // the places before it are left to the plain search.
        const char* const boundary =
            reinterpret_cast<const char*>((reinterpret_cast<quintptr>(p) + 63) & ~quintptr(63));
        for (const char* at = p; at < boundary && (at = findIn(at, boundary + (n - 1), needle, n));)
            at = resume = onHit(at, true);
        p = boundary;
        const __m256i first = _mm256_set1_epi8(needle[0]);
        const __m256i last = _mm256_set1_epi8(needle[n - 1]);
        // The needle's first 32 bytes, to compare a candidate whole; a longer needle is compared bytewise.
        char head[32] = {};
        memcpy(head, needle, std::min<size_t>(n, 32));
        const __m256i whole = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(head));
        const unsigned wanted = n >= 32 ? ~0u : (1u << n) - 1;
        for (; end - p >= 128; p += 64) {
            if (SkipRows && resume - p >= 64) {
                // a row already found runs beyond this round: on from the round it ends in
                p = reinterpret_cast<const char*>(reinterpret_cast<quintptr>(resume) & ~quintptr(63)) - 64;
                continue;
            }
            const __m256i m0 = candidatesAt(p, n, first, last);
            const __m256i m1 = candidatesAt(p + 32, n, first, last);
            const __m256i any = _mm256_or_si256(m0, m1);
            if (__builtin_expect(_mm256_testz_si256(any, any), 1))
                continue;
            quint64 candidates = quint64(unsigned(_mm256_movemask_epi8(m0))) |
                                 (quint64(unsigned(_mm256_movemask_epi8(m1))) << 32);
            if (SkipRows && resume > p)
                candidates &= ~quint64(0) << (resume - p);
            while (candidates) {
                const char* const at = p + __builtin_ctzll(candidates);
                candidates &= candidates - 1;
                bool matched;
                if (n <= 32) {
                    // at + 32 lies before end: the round has 128 bytes
                    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
                    const unsigned same = unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, whole)));
                    matched = (same & wanted) == wanted;
                } else {
                    matched = innerMatches(at, needle, n);
                }
                const char* const rowEnd = onHit(at, matched);
                if (SkipRows && matched) {
                    resume = rowEnd;
                    candidates = resume - p >= 64 ? 0 : candidates & (~quint64(0) << (resume - p));
                }
            }
        }
    }
    for (const char* at = std::max(p, resume); at < end && (at = findIn(at, end, needle, n));)
        at = onHit(at, true);
}

bool wideSearch()
{
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
}
#endif

// Whether this process may run on more than one core: the processors it is bound to (a task set), not
// the machine's.
bool twoCores()
{
    static const bool two = [] {
#ifdef __linux__
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0)
            return CPU_COUNT(&set) > 1;
#endif
        return std::thread::hardware_concurrency() > 1;
    }();
    return two;
}

// The first occurrence of needle in [from, end), or null. Sixteen places at a time are tested for the
// needle's first and last byte together, and only those candidates are compared whole: one pass over
// the block at close to memory speed, where a general search stalls on every near miss.
const char* findIn(const char* from, const char* end, const char* needle, size_t n)
{
    if (n == 0)
        return from;
    if (size_t(end - from) < n)
        return nullptr;
    const char* const lastStart = end - n; // the last place a match may begin
    const char* p = from;
#ifdef SORVENA_WIDE_SEARCH
    if (wideSearch()) {
        p = findInWide(p, lastStart, needle, n);
        if (p <= lastStart && p[0] == needle[0] && memcmp(p, needle, n) == 0)
            return p;
    }
#endif
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[n - 1]);
    while (p + 16 <= lastStart + 1) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 1));
        unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int bit = __builtin_ctz(mask);
            if (innerMatches(p + bit, needle, n))
                return p + bit;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p <= lastStart; ++p)
        if (p[0] == needle[0] && memcmp(p, needle, n) == 0)
            return p;
    return nullptr;
}

} // namespace

const char* SearchBlock::find(const char* from, const char* end, const char* needle, size_t n)
{
    return findIn(from, end, needle, n);
}

void SearchBlock::clear()
{
    m_block.clear();
    m_sliceStart.clear();
    m_sliceSlot.clear();
    m_slotSlice.clear();
}

void SearchBlock::reserve(int rows, qsizetype bytes)
{
    if (isEmpty())
        return;
    m_block.reserve(bytes);
    m_sliceStart.reserve(rows);
    m_sliceSlot.reserve(rows);
    m_slotSlice.reserve(rows);
}

void SearchBlock::squeeze()
{
    m_block.squeeze();
    if (m_sliceStart.capacity() > m_sliceStart.size() + m_sliceStart.size() / 8) {
        m_sliceStart.squeeze();
        m_sliceSlot.squeeze();
        m_slotSlice.squeeze();
    }
}

void SearchBlock::add(const RowStore& store, int slot)
{
    if (isEmpty())
        return;
    if (m_slotSlice.size() <= slot)
        m_slotSlice.resize(slot + 1, -1);
    if (m_slotSlice[slot] >= 0)
        m_sliceSlot[m_slotSlice[slot]] = -1;
    m_slotSlice[slot] = int(m_sliceStart.size());
    m_sliceStart << m_block.size();
    m_sliceSlot << slot;
    qsizetype total = 1;
    for (int c : m_columns)
        if (store.type(slot, c) == RowStore::Text) {
            int n = 0;
            store.text(slot, c, &n);
            total += n;
        }
    char* out = m_block.grow(total);
    for (int c : m_columns) {
        if (store.type(slot, c) != RowStore::Text)
            continue;
        int n = 0;
        const char* p = store.text(slot, c, &n);
        foldCopy(out, p, n, 'a');
        out += n;
    }
    *out = '\0';
}

void SearchBlock::drop(int slot)
{
    if (slot < m_slotSlice.size() && m_slotSlice[slot] >= 0) {
        m_sliceSlot[m_slotSlice[slot]] = -1;
        m_slotSlice[slot] = -1;
    }
}

void SearchBlock::search(const QByteArray& needle, QVector<char>& hits, int rows, bool onlyMarked) const
{
    if (hits.size() != rows)
        hits.fill(onlyMarked ? 1 : 0, rows);
    if (needle.isEmpty()) {
        hits.fill(1, rows);
        return;
    }
    const char* block = m_block.data();
    if (onlyMarked) {
        // The marked rows' slices lie apart in the block, beyond what the processor's own look-ahead
        // foresees: each is asked for some marked rows before it is read.
        const int known = int(m_slotSlice.size());
        int ahead = 0;
        auto askAhead = [&] {
            while (ahead < rows && !hits[ahead])
                ++ahead;
            if (ahead < rows && ahead < known && m_slotSlice[ahead] >= 0) {
                const char* at = block + m_sliceStart[m_slotSlice[ahead]];
                __builtin_prefetch(at);
                __builtin_prefetch(at + 64);
            }
            ++ahead;
        };
        for (int k = 0; k < 8; ++k)
            askAhead();
        for (int slot = 0; slot < rows; ++slot) {
            if (!hits[slot])
                continue;
            askAhead();
            const int slice = slot < m_slotSlice.size() ? m_slotSlice[slot] : -1;
            if (slice < 0) {
                hits[slot] = 0;
                continue;
            }
            hits[slot] = findIn(block + m_sliceStart[slice], block + sliceEnd(slice), needle.constData(),
                                size_t(needle.size())) != nullptr;
        }
        return;
    }
    // One pass over the whole block; after a hit the scan goes on from the next row's slice.
    hits.fill(0, rows);
    char* const out = hits.data();
    const qsizetype total = m_block.size();
    const qint64* starts = m_sliceStart.constData();
    const int slices = int(m_sliceStart.size());
    const QByteArray wanted = needle;
    const auto scan = [&](qsizetype from, qsizetype to, int firstSlice) {
        int slice = firstSlice;
        // The slice of each place is found by walking on from the previous one; the flag is or-ed in, so
        // that a place that is no match costs no branch.
        const auto onHit = [&](const char* found, bool matched) -> const char* {
            const qsizetype offset = found - block;
            while (slice + 1 < slices && starts[slice + 1] <= offset)
                ++slice;
            const int slot = m_sliceSlot[slice];
            if (slot >= 0 && slot < rows)
                out[slot] |= char(matched);
            return block + sliceEnd(slice);
        };
#ifdef SORVENA_WIDE_SEARCH
        if (wideSearch()) {
            // A needle of two bytes stands in most rows several times over: there the rest of a row
            // found is passed over rather than looked at.
            if (wanted.size() <= 2)
                findAllWide<true>(block + from, block + to, wanted.constData(), size_t(wanted.size()), onHit);
            else
                findAllWide<false>(block + from, block + to, wanted.constData(), size_t(wanted.size()),
                                   onHit);
            return;
        }
#endif
        const char* at = block + from;
        while (at < block + to) {
            const char* found = findIn(at, block + to, wanted.constData(), size_t(wanted.size()));
            if (!found)
                break;
            at = onHit(found, true);
        }
    };
    // A large block is searched in pieces that this thread and a helper take in turn, each piece
    // running from one row's start to another's: a text never runs across the 0 byte that ends a row,
    // so each piece finds its own rows' hits and writes only their flags. Taking pieces rather than
    // halves, a helper that begins late (a busy machine, a core woken from sleep) leaves its share to
    // this thread instead of keeping it waiting.
    if (total >= kSplitBytes && slices > 2 && twoCores()) {
        // Pieces small enough that a late helper keeps this thread waiting little, large enough that
        // taking one costs nothing beside its scan (the tests' rows of a quarter of kSplitBytes run
        // through several).
        constexpr qsizetype kPieceBytes = kSplitBytes / 8;
        const int pieces = int((total + kPieceBytes - 1) / kPieceBytes);
        const auto pieceStart = [&](int piece) { // the first slice beginning in the piece or after it
            return piece >= pieces
                       ? slices
                       : int(std::lower_bound(starts, starts + slices, qint64(piece) * kPieceBytes) - starts);
        };
        std::atomic<int> next{0};
        const std::function<void()> scanPieces = [&] {
            for (int piece = next++; piece < pieces; piece = next++) {
                const int first = pieceStart(piece), last = pieceStart(piece + 1);
                if (first < last) // else a longer row runs through the piece, searched with its first one
                    scan(starts[first], last < slices ? starts[last] : total, first);
            }
        };
        SearchHelper::shared().runBeside(scanPieces);
        return;
    }
    scan(0, total, 0);
}

qint64 SearchBlock::heapBytes() const
{
    return m_block.capacity() + m_sliceStart.capacity() * qint64(sizeof(qint64)) +
           (m_sliceSlot.capacity() + m_slotSlice.capacity()) * qint64(sizeof(int));
}
