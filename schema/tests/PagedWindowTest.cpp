/*
 * Walks a PagedWindow and a DataSet over MemoryRowSource, an ordered map of ids to one integer
 * column, with no database. tenToHundred puts values 1 to 100 under ids 3 to 300 in steps of 3, so
 * ids and positions differ; values reads a page's slots back as numbers. walksAndCounts pages
 * forward and backward, with or without a filter keeping even values, and checks positions, counts
 * and pages fetched beside the window. dataSetOverMemoryRows moves, deletes and appends through a
 * DataSet that owns the source.
 */
#include "DataSet.h"
#include "DataSetError.h"
#include "PagedWindow.h"
#include "RowSource.h"
#include "RowStore.h"

#include <QtTest>
#include <map>

// Paging over rows held in memory: the window, the page beside it and the counts, with and without a
// filter, and a data set standing on such a source.
class PagedWindowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walksAndCounts_data();
    void walksAndCounts();
    void dataSetOverMemoryRows();
};

namespace {
// One integer column "N"; row ids with gaps, as deletions leave them.
class MemoryRowSource : public RowSource
{
public:
    std::map<qint64, qint64> rows; // id -> N

    QList<FieldDef> columns() const override { return {column()}; }
    static FieldDef column()
    {
        FieldDef f;
        f.name = QStringLiteral("N");
        f.kind = FieldKind::Integer;
        return f;
    }
    void checkColumns() override {}
    void readAll(RowStore& store, const std::function<void(int)>& onRow) override
    {
        for (const auto& [id, n] : rows)
            if (onRow)
                onRow(add(store, id, n));
            else
                add(store, id, n);
    }
    bool readNear(RowStore& store, qint64 fromId, bool forward, int limit, const std::function<bool(int)>& keep,
                  QVector<int>* kept) override
    {
        int taken = 0;
        // take adds the row, undoes it with truncate when keep rejects it, and returns true once
        // limit rows are kept.
        auto take = [&](qint64 id, qint64 n) {
            const qsizetype mark = store.arenaBytes();
            const int slot = add(store, id, n);
            if (keep && !keep(slot)) {
                store.truncate(slot, mark);
                return false;
            }
            *kept << slot;
            return ++taken >= limit;
        };
        if (forward) {
            // upper_bound starts after fromId, so fromId itself is never read forward.
            for (auto it = rows.upper_bound(fromId); it != rows.end(); ++it)
                if (take(it->first, it->second))
                    return false;
        } else {
            // The reverse iterator from lower_bound starts at the last id below fromId; from 30 it
            // reads 27, 24, and so on.
            for (auto it = std::make_reverse_iterator(rows.lower_bound(fromId)); it != rows.rend(); ++it)
                if (take(it->first, it->second))
                    return false;
        }
        // True means the rows ran out in that direction before limit was reached.
        return true;
    }
    int countBefore(qint64 beforeId, RowStore& scratch, const std::function<bool(int)>& pass) override
    {
        scratch.reset(1);
        int n = 0;
        for (auto it = rows.begin(); it != rows.end() && it->first < beforeId; ++it) {
            // Emptying scratch before each add puts every row in the same first slot, so counting
            // never grows the store.
            scratch.truncate(0, 0);
            if (!pass || pass(add(scratch, it->first, it->second)))
                ++n;
        }
        return n;
    }
    qint64 idAt(int position) override
    {
        auto it = rows.begin();
        for (int i = 0; i < position && it != rows.end(); ++i)
            ++it;
        // A position past the last row gives id 0.
        return it == rows.end() ? 0 : it->first;
    }
    void readRows(const QVector<qint64>& ids, RowStore& store) override
    {
        for (qint64 id : ids)
            if (rows.count(id))
                add(store, id, rows[id]);
    }
    qint64 insert(const QVector<int>&, const QVariantList& values) override
    {
        // One past the highest id, or 1 when empty; after deleting 168 the highest is still 300,
        // so the next is 301.
        const qint64 id = rows.empty() ? 1 : rows.rbegin()->first + 1;
        rows[id] = values.value(0).toLongLong();
        return id;
    }
    bool update(qint64 id, const QVector<int>&, const QVariantList& values, const Expected&) override
    {
        if (!rows.count(id))
            return false;
        rows[id] = values.value(0).toLongLong();
        return true;
    }
    // False when the id was not present.
    bool remove(qint64 id) override { return rows.erase(id) == 1; }
    quint64 changeMark() override { return 0; }
    void sizeHint(qint64* r, qint64* t) override
    {
        *r = qint64(rows.size());
        *t = 0;
    }

private:
    static int add(RowStore& store, qint64 id, qint64 n)
    {
        const int slot = store.addRow(id);
        store.setInteger(slot, 0, n);
        return slot;
    }
};

MemoryRowSource tenToHundred() // ids 3, 6, ..., 300 holding 1..100
{
    MemoryRowSource s;
    for (int i = 1; i <= 100; ++i)
        s.rows[i * 3] = i;
    return s;
}

QVector<qint64> values(const PagedWindow::Page& p)
{
    QVector<qint64> out;
    for (int slot : p.rows)
        out << p.store.integer(slot, 0);
    return out;
}
} // namespace

void PagedWindowTest::walksAndCounts_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<bool>("evenOnly");
    QTest::newRow("pages of 7") << 7 << false;
    QTest::newRow("pages of 100") << 100 << false;
    QTest::newRow("pages of 7, even values") << 7 << true;
    QTest::newRow("pages of 1, even values") << 1 << true;
}

void PagedWindowTest::walksAndCounts()
{
    QFETCH(int, pageSize);
    QFETCH(bool, evenOnly);
    MemoryRowSource source = tenToHundred();
    QVector<qint64> all;
    for (int i = 1; i <= 100; ++i)
        if (!evenOnly || i % 2 == 0)
            all << i;
    PagedWindow window(source, 1, pageSize);
    if (evenOnly)
        window.setFilter([](const RowStore& s, int slot) { return s.integer(slot, 0) % 2 == 0; });
    window.first();
    QVector<qint64> walked = values(window.page());
    while (window.forward()) {
        // After each step forward, the position equals the number of rows walked so far.
        QCOMPARE(window.position(), int(walked.size()));
        walked << values(window.page());
    }
    QCOMPARE(walked, all);
    QCOMPARE(window.count(), int(all.size()));

    window.last();
    QVERIFY(window.page().atEnd);
    QVector<qint64> back = values(window.page());
    // backward returns how many rows it read; 0 ends the loop, and each page is put in front of
    // what was read.
    while (const int got = window.backward())
        back = values(window.page()) + back;
    QCOMPARE(back, all);

    // Indexes at the first row, both sides of the first page boundary, the middle and the last
    // row; ones past the end are skipped, such as 100 with pages of 100.
    for (int index : {0, pageSize - 1, pageSize, int(all.size()) / 2, int(all.size()) - 1}) {
        if (index >= all.size())
            continue;
        window.first();
        const PagedWindow::Page& aside = window.pageHolding(index);
        // aside.start is the index of the page's first row, so index - start is the offset within
        // it.
        QCOMPARE(aside.store.integer(aside.rows[index - aside.start], 0), all[index]);
        // pageHolding must fetch beside the window without moving it.
        QCOMPARE(values(window.page()).first(), all.first()); // the window stayed
        window.loadAt(index);
        QCOMPARE(window.page().store.integer(window.page().rows[index - window.position()], 0), all[index]);
    }
}

void PagedWindowTest::dataSetOverMemoryRows()
{
    auto source = std::make_unique<MemoryRowSource>(tenToHundred());
    MemoryRowSource& rows = *source;
    TableDef table{QStringLiteral("Memory"), {MemoryRowSource::column()}};
    DataSet set(std::move(source), table);
    set.setPageSize(10);
    set.open();
    QCOMPARE(set.recordCount(), 100);
    // moveTo is zero-based: position 55 holds value 56, at id 168.
    set.moveTo(55);
    QCOMPARE(set.asInteger(QStringLiteral("N")), 56);
    // rowAt(3) reads position 3, value 4, without moving the cursor.
    QCOMPARE(set.rowAt(3).asInteger(QStringLiteral("N")), 4);
    set.remove();
    // After the removal the cursor stands on the next row, value 57, and id 168 is gone from the
    // source.
    QCOMPARE(set.asInteger(QStringLiteral("N")), 57);
    QCOMPARE(set.recordCount(), 99);
    QCOMPARE(rows.rows.count(56 * 3), size_t(0));
    set.append();
    set.setValue(QStringLiteral("N"), 1000);
    set.post();
    // The appended row gets id 301 and sorts last, at zero-based position 99 of 100.
    QCOMPARE(set.recNo(), 99);
    set.last();
    QCOMPARE(set.asInteger(QStringLiteral("N")), 1000);
}

QTEST_GUILESS_MAIN(PagedWindowTest)
#include "PagedWindowTest.moc"
