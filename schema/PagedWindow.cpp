/*
 * Keeps one page of a row source's rows, read by row id forward or backward through an optional
 * filter. The page records whether it reaches the first and last rows and its index in the set,
 * with -1 meaning unknown. The cached count also uses -1 for unknown. Both are worked out lazily
 * by counting the passing rows before an id. Random lookups go to a separate aside page, so the
 * cursor's page stays put. An insert calls toEndForInsert and then inserted.
 */
#include "PagedWindow.h"

#include "DataSetError.h"
#include "RowSource.h"

#include <algorithm>
#include <limits>

namespace {
// A row id beyond every row: reading backward from it gives the last page.
constexpr qint64 pastTheEnd = std::numeric_limits<qint64>::max();
}

PagedWindow::PagedWindow(RowSource& source, int columns, int pageSize)
    : m_source(source), m_columns(columns), m_pageSize(pageSize)
{
    m_page.store.reset(columns);
}

PagedWindow::Page PagedWindow::fetch(qint64 fromId, bool forward, bool* exhausted)
{
    Page p;
    p.store.reset(m_columns);
    // The filter judges rows in p.store, the page being filled.
    std::function<bool(int)> keep;
    if (m_filter)
        keep = [&](int slot) { return m_filter(p.store, slot); };
    *exhausted = m_source.readNear(p.store, fromId, forward, m_pageSize, keep, &p.rows);
    // Backward reading yields the nearest row first, so the rows are turned into set order.
    if (!forward)
        std::reverse(p.rows.begin(), p.rows.end());
    return p;
}

// Reads up to a page of rows after (forward) or before fromId into the window. Returns the rows read;
// with keepIfEmpty an empty read leaves the window as it was.
int PagedWindow::read(qint64 fromId, bool forward, bool keepIfEmpty)
{
    bool exhausted = true;
    Page p = fetch(fromId, forward, &exhausted);
    if (p.rows.isEmpty() && keepIfEmpty) {
        if (forward)
            m_page.atEnd = true;
        else
            m_page.atStart = true;
        return 0;
    }
    // Reading forward from 0 or below starts at the first row, and backward from pastTheEnd ends
    // at the last.
    if (forward) {
        p.atStart = fromId <= 0;
        p.atEnd = exhausted;
    } else {
        p.atEnd = fromId == pastTheEnd;
        p.atStart = exhausted;
    }
    m_page = std::move(p);
    return int(m_page.rows.size());
}

void PagedWindow::first()
{
    m_aside.reset();
    m_count = -1;
    read(0, true, false);
    m_page.start = 0;
    m_page.atStart = true;
}

void PagedWindow::last()
{
    read(pastTheEnd, false, false);
    m_page.atEnd = true;
    // For example, a count of 250 with 50 rows gives start 200; without a count, start is known
    // only when the page also holds the first row.
    m_page.start = m_count >= 0 ? m_count - int(m_page.rows.size()) : (m_page.atStart ? 0 : -1);
}

bool PagedWindow::startAt(qint64 id)
{
    // The row id itself is included, since reading starts after id - 1.
    if (read(id - 1, true, true) == 0)
        return false;
    m_page.start = -1;
    return true;
}

bool PagedWindow::forward()
{
    if (m_page.atEnd || m_page.rows.isEmpty())
        return false;
    const int before = int(m_page.rows.size());
    const int start = m_page.start;
    if (read(m_page.store.rowId(m_page.rows.last()), true, true) == 0)
        return false;
    // An unknown start stays unknown.
    m_page.start = start < 0 ? -1 : start + before;
    return true;
}

int PagedWindow::backward()
{
    if (m_page.atStart || m_page.rows.isEmpty())
        return 0;
    const int start = m_page.start;
    const int got = read(m_page.store.rowId(m_page.rows.first()), false, true);
    if (got > 0)
        m_page.start = start < 0 ? -1 : start - got;
    return got;
}

PagedWindow::Page PagedWindow::pageAt(int index)
{
    // The page boundary: index 57 with a page size of 25 gives start 50.
    const int start = index - index % m_pageSize;
    qint64 after = 0;
    if (start > 0) {
        if (!m_filter) {
            // Without a filter, the row just before the page is found by position; 0 means there
            // is none.
            after = m_source.idAt(start - 1);
            if (after == 0)
                throw DataSetError(QStringLiteral("Row %1 is outside the data set").arg(index));
        } else {
            // Through the filter: walk the rows that pass up to the one before the page.
            int seen = 0;
            bool exhausted = true;
            Page walk = fetch(0, true, &exhausted);
            while (seen + walk.rows.size() < start && !exhausted && !walk.rows.isEmpty()) {
                seen += int(walk.rows.size());
                walk = fetch(walk.store.rowId(walk.rows.last()), true, &exhausted);
            }
            // For example, start 50 with 40 rows seen makes the row before the page walk.rows[9].
            if (start - seen - 1 >= walk.rows.size())
                throw DataSetError(QStringLiteral("Row %1 is outside the data set").arg(index));
            after = walk.store.rowId(walk.rows[start - seen - 1]);
        }
    }
    bool exhausted = true;
    Page p = fetch(after, true, &exhausted);
    p.atStart = start == 0;
    p.atEnd = exhausted;
    p.start = start;
    return p;
}

void PagedWindow::loadAt(int index)
{
    if (m_page.start >= 0 && index >= m_page.start && index < m_page.start + m_page.rows.size())
        return;
    m_page = pageAt(index);
}

const PagedWindow::Page& PagedWindow::pageHolding(int index)
{
    if (m_page.start >= 0 && index >= m_page.start && index < m_page.start + m_page.rows.size())
        return m_page;
    const int start = index - index % m_pageSize;
    // Kept by its start, so lookups on the same page read it once.
    if (!m_aside || m_aside->start != start)
        m_aside = std::make_unique<Page>(pageAt(index));
    return *m_aside;
}

int PagedWindow::count()
{
    if (m_count < 0) {
        // A page reaching both ends holds every passing row.
        if (m_page.atStart && m_page.atEnd)
            m_count = int(m_page.rows.size());
        else
            m_count = countPassing(pastTheEnd);
    }
    return m_count;
}

int PagedWindow::position()
{
    if (m_page.start < 0)
        m_page.start = m_page.atStart || m_page.rows.isEmpty() ? 0 : countPassing(m_page.store.rowId(m_page.rows.first()));
    return m_page.start;
}

int PagedWindow::countPassing(qint64 beforeId)
{
    std::function<bool(int)> pass;
    if (m_filter)
        pass = [&](int slot) { return m_filter(m_scratch, slot); };
    return m_source.countBefore(beforeId, m_scratch, pass);
}

void PagedWindow::toEndForInsert()
{
    m_aside.reset();
    if (m_count >= 0)
        ++m_count;
    // The count already includes the new row, hence the extra -1: a count of 101 with 30 rows
    // gives start 70, and the new row lands at index 100.
    if (!m_page.atEnd) {
        read(pastTheEnd, false, false);
        m_page.start = m_count >= 0 ? m_count - 1 - int(m_page.rows.size()) : -1;
    }
}

void PagedWindow::inserted(int slot)
{
    // The new row goes after the last page's rows, so toEndForInsert comes first.
    m_page.rows << slot;
}

int PagedWindow::removed(int cur)
{
    m_aside.reset();
    const qint64 id = m_page.store.rowId(m_page.rows[cur]);
    m_page.rows.remove(cur);
    if (m_count >= 0)
        --m_count;
    // The removed row was the page's last one: the next page is read from its id, and the cursor
    // goes to that page's first row.
    if (cur >= m_page.rows.size() && !m_page.atEnd) {
        // The following row lies in the next window.
        const int start = m_page.start;
        const int before = int(m_page.rows.size());
        if (read(id, true, true) > 0) {
            m_page.start = start < 0 ? -1 : start + before;
            cur = 0;
        }
    } else if (m_page.rows.isEmpty() && !m_page.atStart) {
        // The page emptied: the rows before the removed id are read, and the cursor goes to the
        // last of them.
        const int got = read(id, false, true);
        m_page.start = -1;
        cur = got - 1;
    }
    // -1 when no row is left.
    return std::min(cur, int(m_page.rows.size()) - 1);
}

int PagedWindow::reloadAt(int index)
{
    first();
    // -1 for an empty set; otherwise the index within the loaded page is returned.
    const int target = std::min(std::max(index, 0), count() - 1);
    if (target > 0)
        loadAt(target);
    return target < 0 ? -1 : target - position();
}
