/*
 * Checks that held rows, after taking in another writer's changes, show the same names in the same
 * order and give the same search hits as a fresh reading of the changed rows. NameSource serves
 * one text column from an ordered map and reads only forward by id; load replaces its contents
 * between the first reading and the changes. The test reads the old rows, hides one row as a
 * filter decision, reloads the source and takes the changes. It then reads the same source into a
 * second holder and compares cursor order, search hits and the slots reported as changed.
 */
#include "HeldRows.h"
#include "RowSource.h"
#include "RowStore.h"
#include "TableDef.h"

#include <QtTest>
#include <map>

// Held rows taking in other writers' changes: whatever changed, the order, the rows that pass and the
// search come out as a fresh reading of the same rows makes them, while the rows that did not change
// keep their slots and the filter's decisions.
class HeldRowsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void changesEqualAFreshReading_data();
    void changesEqualAFreshReading();
};

namespace {
// One text column "Name", sorted without regard to case; row ids with gaps, as deletions leave them.
class NameSource : public RowSource
{
public:
    std::map<qint64, QByteArray> rows;

    QList<FieldDef> columns() const override { return {}; }
    void checkColumns() override {}
    void readAll(RowStore& store, const std::function<void(int)>& onRow) override
    {
        for (const auto& [id, name] : rows) {
            // add writes the row into the store and returns its slot; onRow, when given, sees the
            // slots in ascending id order.
            const int slot = add(store, id, name);
            if (onRow)
                onRow(slot);
        }
    }
    bool readNear(RowStore& store, qint64 fromId, bool forward, int limit,
                  const std::function<bool(int)>& keep, QVector<int>* kept) override
    {
        // Only forward reads are served here.
        Q_ASSERT(forward);
        int taken = 0;
        for (auto it = rows.upper_bound(fromId); it != rows.end(); ++it) {
            // The arena size is noted before adding, so a row that keep rejects can be cut back
            // with truncate, leaving the store as if it had never been read.
            const qsizetype mark = store.arenaBytes();
            const int slot = add(store, it->first, it->second);
            if (keep && !keep(slot)) {
                store.truncate(slot, mark);
                continue;
            }
            *kept << slot;
            // Returning false once limit rows are kept means more may follow; true means the map
            // ran out after fromId.
            if (++taken >= limit)
                return false;
        }
        return true;
    }
    int countBefore(qint64, RowStore&, const std::function<bool(int)>&) override { return 0; }
    qint64 idAt(int) override { return 0; }
    void readRows(const QVector<qint64>&, RowStore&) override {}
    qint64 insert(const QVector<int>&, const QVariantList&) override { return 0; }
    bool update(qint64, const QVector<int>&, const QVariantList&, const Expected&) override { return false; }
    bool remove(qint64) override { return false; }
    quint64 changeMark() override { return 0; }
    void sizeHint(qint64* r, qint64* t) override
    {
        *r = qint64(rows.size());
        *t = 0;
    }

private:
    static int add(RowStore& store, qint64 id, const QByteArray& name)
    {
        const int slot = store.addRow(id);
        // A null byte array leaves the cell unset, so the row reads as a missing name rather than
        // an empty one.
        if (!name.isNull())
            store.setText(slot, 0, name.constData(), name.size());
        return slot;
    }
};

using Rows = QMap<qint64, QString>; // id -> name; an empty name is stored as missing

TableDef nameTable()
{
    TableDef t;
    t.name = QStringLiteral("T");
    FieldDef f;
    f.name = QStringLiteral("Name");
    f.kind = FieldKind::Text;
    t.fields << f;
    return t;
}

void load(NameSource& source, const Rows& rows)
{
    source.rows.clear();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        source.rows[it.key()] = it.value().isEmpty() ? QByteArray() : it.value().toUtf8();
}

void prepare(HeldRows& held)
{
    held.setTerms({SortTerm{QStringLiteral("Name"), false, true}}, nameTable());
    // The search looks only in column 0, the same Name column the sort uses.
    held.setSearchColumns({0});
}

// The names the cursor runs over, in order.
QStringList shown(const HeldRows& held)
{
    QStringList out;
    for (int slot : held.visible())
        out << held.store().value(slot, 0).toString();
    return out;
}

QStringList found(const HeldRows& held, const QByteArray& needle)
{
    QVector<char> hits;
    held.search().search(needle, hits, held.store().size(), false);
    QStringList out;
    // Walking order() rather than raw slots makes the list independent of where each holder put
    // its rows, so two holders can be compared.
    for (int slot : held.order())
        if (hits[slot])
            out << held.store().value(slot, 0).toString();
    return out;
}
} // namespace

void HeldRowsTest::changesEqualAFreshReading_data()
{
    QTest::addColumn<Rows>("after");

    // Held before: 10 Barolo, 20 chianti, 30 Amarone, 40 Etna, 50 (missing), 60 Dolcetto.
    const Rows before{{10, "Barolo"}, {20, "chianti"}, {30, "Amarone"},
                      {40, "Etna"},   {50, ""},        {60, "Dolcetto"}};
    Rows r = before;
    // Unchanged rows, so takeChanges must report nothing.
    QTest::newRow("nothing changed") << r;
    r = before;
    r.insert(70, "Aglianico");
    r.insert(80, "zibibbo");
    QTest::newRow("rows appended") << r;
    r = before;
    // Id 15 falls between held ids 10 and 20, so the new row does not come after every held id.
    r.insert(15, "Cannonau");
    QTest::newRow("a row between held ids") << r;
    r = before;
    // Zinfandel sorts after every other name, so row 20 moves from among the first rows to the
    // last.
    r[20] = "Zinfandel";
    QTest::newRow("a row moves to the end") << r;
    r = before;
    // AAA now sorts first, and row 50 goes from missing to Bonarda.
    r[60] = "AAA";
    r[50] = "Bonarda";
    QTest::newRow("two rows change places") << r;
    r = before;
    r.remove(10);
    r.remove(60);
    QTest::newRow("first and last held ids deleted") << r;
    r = before;
    r[30] = "amarone";
    QTest::newRow("a change of case only") << r;
    // Only id 20 survives, renamed; 5 and 90 are new and every other id is deleted.
    r = {{5, "Sagrantino"}, {20, "Chianti Classico"}, {90, "Barbera"}};
    QTest::newRow("nearly everything") << r;
    QTest::newRow("every row deleted") << Rows{};
}

void HeldRowsTest::changesEqualAFreshReading()
{
    QFETCH(Rows, after);
    const Rows before{{10, "Barolo"}, {20, "chianti"}, {30, "Amarone"},
                      {40, "Etna"},   {50, ""},        {60, "Dolcetto"}};
    NameSource source;
    load(source, before);
    HeldRows held;
    prepare(held);
    held.read(source, 1);
    // The filter had left out Etna; an unchanged row keeps that decision.
    const int etna = held.slotOf(40);
    // Etna's pass flag is cleared by hand as a filter decision; rebuildVisible then drops it from
    // the cursor.
    held.pass()[etna] = 0;
    held.rebuildVisible();

    load(source, after);
    QVector<int> changed;
    const bool any = held.takeChanges(source, &changed);
    // takeChanges must report a change exactly when the rows differ from those first read.
    QCOMPARE(any, after != before);
    held.rebuildVisible();
    HeldRows fresh;
    prepare(fresh);
    fresh.read(source, 1);
    fresh.rebuildVisible();

    QStringList expected = shown(fresh);
    // When Etna is unchanged, held keeps it filtered out while fresh, with no filter, shows it; so
    // it leaves the expected list and must keep its slot. When renamed or deleted, held must match
    // fresh exactly.
    const bool etnaStays = after.value(40) == QLatin1String("Etna");
    if (etnaStays) {
        expected.removeOne(QStringLiteral("Etna"));
        QCOMPARE(held.slotOf(40), etna);
    }
    QCOMPARE(shown(held), expected);
    // order() counts every held row, hidden or not, so the totals match even while Etna is hidden.
    QCOMPARE(held.order().size(), fresh.order().size());
    for (const QByteArray& needle :
         {QByteArrayLiteral("BAR"), QByteArrayLiteral("A"), QByteArrayLiteral("ZIN")})
        QCOMPARE(found(held, needle), found(fresh, needle));
    // Only rows that are new or differ were taken in; each is held once and passes for now.
    int differing = 0;
    for (auto it = after.begin(); it != after.end(); ++it)
        differing += !before.contains(it.key()) || before.value(it.key()) != it.value() ? 1 : 0;
    QCOMPARE(int(changed.size()), differing);
    for (int slot : changed) {
        const qint64 id = held.store().rowId(slot);
        QVERIFY(!before.contains(id) || before.value(id) != after.value(id));
        // A changed row has not been judged by a filter, so it passes (1); slotOf maps its id back
        // to the same slot, so no id is held twice.
        QCOMPARE(held.pass()[slot], char(1));
        QCOMPARE(held.slotOf(id), slot);
    }
}

QTEST_GUILESS_MAIN(HeldRowsTest)
#include "HeldRowsTest.moc"
