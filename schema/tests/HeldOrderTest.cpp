/*
 * Tests HeldOrder, which sorts the slots of a RowStore in memory, against SQLite's ORDER BY over
 * the same rows. One test also checks that insert() puts a removed slot back where sorted() had
 * it, and another checks a rank set with setRank() that sorts ahead of the terms. Rows enter the
 * store with addRow(row id), which returns a slot, and setValue() fills its columns. sorted()
 * gives slots, which the tests turn back into row ids to compare with the engine's rowid.
 */
#include "HeldOrder.h"
#include "RowStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <cmath>

// The held order against the engine's own ORDER BY on the same rows: texts of every case, accents,
// equal prefixes longer than the folded eight bytes, numbers and empties mixed into a text column.
class HeldOrderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void equalsTheEngine_data();
    void equalsTheEngine();
    void insertFindsTheSamePlace();
    void rankLeadsTheTerms();
};

namespace {
// One value of the sorted column: empty means null, else the text if there is one, else the
// number, as valueOf maps it.
struct Cell
{
    const char* text; // null: a number or empty
    double number;
    bool empty;
};

QVariant valueOf(const Cell& c)
{
    if (c.empty)
        return QVariant();
    if (c.text)
        return QString::fromUtf8(c.text);
    return c.number;
}

// Has two nulls and one empty text, which the SQL's NULLIF treats as one value, the text "12" next
// to the number 12, and texts that differ only in case or accent.
const Cell cells[] = {
    {"barolo", 0, false},           {"Barolo", 0, false},      {"BAROLO", 0, false},
    {"Barolo Riserva", 0, false},   {"Barolo Riservb", 0, false}, {"barolo riserva", 0, false},
    {"Ètna", 0, false},             {"Etna", 0, false},        {"éTNA", 0, false},
    {"Zibibbo", 0, false},          {"_under", 0, false},      {"[bracket", 0, false},
    {nullptr, 0, true},             {nullptr, 2015, false},    {nullptr, 7.5, false},
    {"", 0, false},                 {"Amarone della Valpolicella Classico", 0, false},
    {"amarone della valpolicella classicO", 0, false},        {nullptr, 0, true},
    {"12", 0, false},               {nullptr, 12, false},      {"Chianti", 0, false},
};
} // namespace

void HeldOrderTest::equalsTheEngine_data()
{
    QTest::addColumn<bool>("noCase");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("second"); // a second term on the other column
    QTest::newRow("nocase asc") << true << false << false;
    QTest::newRow("nocase desc") << true << true << false;
    QTest::newRow("binary asc") << false << false << false;
    QTest::newRow("nocase asc, then a number") << true << false << true;
    QTest::newRow("nocase desc, then a number") << true << true << true;
}

// Each cell goes in twice, so equal keys always occur and the final rowid term decides. Column b =
// (i*7)%5 runs 0,2,4,1,3 for i = 0..4, giving the second term mixed values.
void HeldOrderTest::equalsTheEngine()
{
    QFETCH(bool, noCase);
    QFETCH(bool, descending);
    QFETCH(bool, second);
    // Named connection "order"; the inner block destroys the query first, and db is cleared before
    // removeDatabase so that Qt does not see the connection as still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("order"));
    {
        db.setDatabaseName(QStringLiteral(":memory:"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (a, b)")));
        RowStore store;
        store.reset(2);
        int i = 0;
        for (const Cell& c : cells)
            for (int copy = 0; copy < 2; ++copy, ++i) {
                const double other = double((i * 7) % 5);
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO t (rowid, a, b) VALUES (?, ?, ?)")));
                q.addBindValue(i + 1);
                q.addBindValue(valueOf(c));
                q.addBindValue(other);
                QVERIFY(q.exec());
                const int slot = store.addRow(i + 1);
                store.setValue(slot, 0, valueOf(c));
                store.setValue(slot, 1, other);
            }
        HeldOrder order;
        // Column 0 with the direction and case rule under test; the optional second term sorts
        // column 1 the opposite way, as the SQL below does.
        QVector<HeldOrder::Term> terms{{0, descending, noCase}};
        if (second)
            terms << HeldOrder::Term{1, !descending, false};
        order.setTerms(terms);
        // An empty text and a missing one are one value, as the program's own ORDER BY has it.
        QString sql = QStringLiteral("SELECT rowid FROM t ORDER BY NULLIF(a, '')%1%2")
                          .arg(noCase ? QStringLiteral(" COLLATE NOCASE") : QString(),
                               descending ? QStringLiteral(" DESC") : QString());
        if (second)
            sql += descending ? QStringLiteral(", b ASC") : QStringLiteral(", b DESC");
        // The final ascending rowid means the held order is expected to break any remaining tie by
        // row id.
        sql += QStringLiteral(", rowid");
        QVERIFY(q.exec(sql));
        QVector<qint64> engine;
        while (q.next())
            engine << q.value(0).toLongLong();
        QVector<qint64> held;
        for (int slot : order.sorted(store))
            held << store.rowId(slot);
        QCOMPARE(held, engine);
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("order"));
}

// Row ids run 1 to 22 in cell order. Removing each slot and inserting it again must rebuild the
// exact list, so insert() has to place case-insensitive ties such as barolo/Barolo/BAROLO by row
// id, as sorted() does.
void HeldOrderTest::insertFindsTheSamePlace()
{
    RowStore store;
    store.reset(1);
    for (const Cell& c : cells) {
        const int slot = store.addRow(store.size() + 1);
        store.setValue(slot, 0, valueOf(c));
    }
    HeldOrder order;
    order.setTerms({{0, false, true}});
    const QVector<int> all = order.sorted(store);
    for (int slot = 0; slot < store.size(); ++slot) {
        QVector<int> without = all;
        without.removeOne(slot);
        order.insert(store, without, slot);
        QCOMPARE(without, all);
    }
}

void HeldOrderTest::rankLeadsTheTerms()
{
    // Column 0 a name, column 1 a group the rank reads: group 2 first, then group 1, then rows whose
    // key is not a number; equal keys by name, equal names by row id.
    const struct
    {
        const char* name;
        double group;
    } rows[] = {{"d", 1}, {"b", 2}, {"a", 1}, {"c", 2}, {"e", -1}, {"b", 2}, {"a", -1}};
    RowStore store;
    store.reset(2);
    for (const auto& r : rows) {
        const int slot = store.addRow(store.size() + 1);
        store.setValue(slot, 0, QString::fromUtf8(r.name));
        store.setValue(slot, 1, r.group);
    }
    HeldOrder order;
    order.setTerms({{0, false, true}});
    order.setRank([](const RowStore& s, int slot) {
        const double g = s.real(slot, 1);
        // Negating the group puts group 2 before group 1.
        return HeldOrder::RankKey{g < 0 ? std::nan("") : -g, 0};
    });
    QVERIFY(order.isRanked());
    const QVector<int> all = order.sorted(store);
    QVector<qint64> ids;
    for (int slot : all)
        ids << store.rowId(slot);
    // Trace: group 2 holds b(2), c(4), b(6), giving 2,6,4; group 1 holds d(1), a(3), giving 3,1;
    // the not-a-number keys hold e(5), a(7), giving 7,5.
    QCOMPARE(ids, (QVector<qint64>{2, 6, 4, 3, 1, 7, 5}));
    // insert() must respect the rank as well as the name and row id.
    for (int slot = 0; slot < store.size(); ++slot) {
        QVector<int> without = all;
        without.removeOne(slot);
        order.insert(store, without, slot);
        QCOMPARE(without, all);
    }
}

QTEST_GUILESS_MAIN(HeldOrderTest)
#include "HeldOrderTest.moc"
