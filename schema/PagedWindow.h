#pragma once

#include "RowStore.h"

#include <QVector>
#include <functional>
#include <memory>

class RowSource;

// A table held a page at a time in stored order (the journal): the window the cursor runs over, and
// a second page for a row asked for away from it. Each page has rows of its own; moving the window
// reads the next page by row id, so opening does not grow with the table.
class PagedWindow
{
public:
    // The filter, when set, decides for each row read whether it is in the set.
    using Filter = std::function<bool(const RowStore& store, int slot)>;

    struct Page
    {
        RowStore store;
        QVector<int> rows;   // slots in stored order
        int start = -1;      // position of the first row in the set; -1 unknown
        bool atStart = true; // begins with the set's first row
        bool atEnd = true;   // ends with the set's last row
    };

    PagedWindow(RowSource& source, int columns, int pageSize);

    void setFilter(Filter filter) { m_filter = std::move(filter); }

    Page& page() { return m_page; }
    const Page& page() const { return m_page; }
    int pageSize() const { return m_pageSize; }

    // The window becomes the first page, or the last.
    void first();
    void last();
    // The window becomes the page of rows from row id on (false, and it stays, when none is left).
    bool startAt(qint64 id);
    // The window moves on by a page; false (and the window stays) when no row follows, or precedes.
    bool forward();
    int backward(); // rows of the page now before; 0 when none
    // The window becomes the page holding row index of the set (index < count()).
    void loadAt(int index);
    // The window read again from the start and then at row index, or at the last row where fewer
    // are left; index's place in the window, -1 when the set is empty now.
    int reloadAt(int index);

    // Rows of the set, and position of the window's first row in it: counted when first asked for.
    int count();
    int position();

    // The page holding row index, read beside the window when it is not the window (index < count()).
    const Page& pageHolding(int index);

    // After a new row was stored: the window becomes the last page (the new row goes last).
    void toEndForInsert();
    void inserted(int slot);
    // After the row at the cursor (cur) was deleted: the window's rows without it, a following window
    // when it was the last of the window; the cursor's new place.
    int removed(int cur);
    // Rows read beside the window no longer hold.
    void forgetAside() { m_aside.reset(); }

private:
    Page fetch(qint64 fromId, bool forward, bool* exhausted);
    int read(qint64 fromId, bool forward, bool keepIfEmpty);
    Page pageAt(int index);
    int countPassing(qint64 beforeId);

    RowSource& m_source;
    int m_columns;
    int m_pageSize;
    Filter m_filter;
    Page m_page;
    std::unique_ptr<Page> m_aside;
    RowStore m_scratch;
    int m_count = -1;
};
