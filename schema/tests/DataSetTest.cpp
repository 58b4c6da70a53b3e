/*
 * Exercises DataSet, the cursor over one cellar table held in memory, together with DataSetModel,
 * DisplayFormat and TableWriter, against a TestCellar whose engine may be the cellar file or a
 * server. init builds a fresh cellar for every test, stores five cards and opens m_set on Schede
 * sorted by description. Every test therefore starts on row 0 of Amarone, Barolo, Chianti,
 * Dolcetto, Etna Rosso. The tests check moves and their bounds, filters and sorting done on the
 * held rows, the posts that moves make implicitly, paging, locate's matching rules, display
 * patterns, and that the held order always equals the engine's own ORDER BY.
 */
#include "DataSet.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "DataSetModel.h"
#include "Database.h"
#include "DisplayFormat.h"
#include "SortTerms.h"
#include "TableWriter.h"
#include "TestCellar.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <limits>
#include <memory>

// A cellar with five cards named after their vintage, read in description order.
class DataSetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensOnFirstRowInSortOrder();
    void missingTableOrColumnFailsOnOpen_data();
    void missingTableOrColumnFailsOnOpen();
    void filterSwitchReadsAgainAndStandsOnFirst();
    void settingTheSameFilterDoesNothing();
    void firstReadsAgainThroughTheFilter();
    void sortTermsReadAgainInNewOrder();
    void badSortTermsLeaveTheSetAsItWas();
    void editOnEmptySetInserts();
    void deleteMovesToFollowingThenPrevious();
    void beforeDeleteCancelsSilently();
    void cancelDropsChangesAndNewRows();
    void movingWhileEditing_data();
    void movingWhileEditing();
    void postedRowTakesItsSortedPlace();
    void rankedOrderHoldsThroughChanges();
    void orderEqualsAFreshRead_data();
    void orderEqualsAFreshRead();
    void emptyTextsAreOneValue();
    void journalInPages_data();
    void journalInPages();
    void newRowRuleAndCalculatedFields();
    void valuesTravelAsParameters();
    void refusedRowKeepsTheEdit_data();
    void refusedRowKeepsTheEdit();
    void locateFindsExactValues_data();
    void locateFindsExactValues();
    void modelFollowsTheSet();
    void displayFormats_data();
    void displayFormats();
    void writerAppendsTypedRows();

private:
    QStringList descriptions(DataSet& set);
    QString storedDescriptions();

    // The ORDER BY of a fresh read in the order of the terms, on the engine the test runs against.
    QString freshOrder(const QStringList& terms);

    std::unique_ptr<TestCellar> m_cellar;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<DataSet> m_set;
};

void DataSetTest::init()
{
    m_cellar = std::make_unique<TestCellar>();
    QVERIFY2(m_cellar->isValid(), qPrintable(m_cellar->error()));
    m_db = m_cellar->connect();
    // The rows are inserted in this order, so their IDs, and the order storedDescriptions shows,
    // run Chianti, Amarone, Barolo, Etna Rosso, Dolcetto. Quantita is sent as a double, and
    // Amarone and Dolcetto hold 0, which matters to the filter and ranking tests.
    const char* const rows[][3] = {
        {"Chianti", "2019", "6"},    {"Amarone", "2015", "0"},  {"Barolo", "2016", "12"},
        {"Etna Rosso", "2020", "3"}, {"Dolcetto", "2021", "0"},
    };
    for (const auto& r : rows)
        m_db->exec(QStringLiteral(
                       "INSERT INTO \"Schede\" (\"Descrizione\", \"Anno\", \"Quantita\") VALUES (?, ?, ?)"),
                   {QString::fromUtf8(r[0]), QString::fromUtf8(r[1]), QString::fromUtf8(r[2]).toDouble()});
    m_set = std::make_unique<DataSet>(*m_db, CellarSchema::table(QStringLiteral("Schede")));
    m_set->setSortTerms({QStringLiteral("[Descrizione] ASC")});
    m_set->open();
}

void DataSetTest::cleanup()
{
    // Released in reverse order of creation: the set reads through the connection, and the
    // connection through the cellar.
    m_set.reset();
    m_db.reset();
    m_cellar.reset();
}

QString DataSetTest::freshOrder(const QStringList& terms)
{
    const QList<SortTerm> parsed = SortTerms::parse(terms, m_set->tableDef());
    // On the cellar file the set's own ORDER BY text from SortTerms is the reference. On a server
    // the same order has to be spelled out term by term.
    if (!TestCellar::onServer())
        return SortTerms::orderBy(parsed);
    // The server's words for the file's NOCASE order: only A to Z folded, then bytes; empties first.
    QStringList parts;
    const TableDef& table = m_set->tableDef();
    for (const SortTerm& t : parsed) {
        const FieldKind kind = table.fields[table.indexOf(t.field)].kind;
        const QString column = QLatin1Char('"') + t.field + QLatin1Char('"');
        // NULLIF turns '' into NULL, so empty and missing texts sort as one value. lower under the
        // C collation folds only A to Z, and the outer C collation then compares bytes. Date
        // columns need only the NULLIF, and every other column is used as it is.
        const QString key =
            t.text ? QStringLiteral("lower(NULLIF(%1, '') COLLATE \"C\") COLLATE \"C\"").arg(column)
            : kind == FieldKind::DateTime ? QStringLiteral("NULLIF(%1, '')").arg(column)
                                          : column;
        // The file engine sorts NULL lowest, so an ascending term puts NULLs first and a
        // descending term puts them last. The server is told this explicitly.
        parts << key +
                     (t.descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    // ID ends the order, so rows with equal keys come out in row-id order.
    parts << QStringLiteral("\"ID\" ASC");
    return parts.join(QStringLiteral(", "));
}

QStringList DataSetTest::descriptions(DataSet& set)
{
    // Reads each held row by position through rowAt, without moving the cursor, so recNo is
    // unchanged after the call.
    QStringList out;
    for (int i = 0; i < set.recordCount(); ++i)
        out << set.rowAt(i).asString(QStringLiteral("Descrizione"));
    return out;
}

QString DataSetTest::storedDescriptions()
{
    // Reads the database itself in ID order, showing what was stored or deleted whatever the set's
    // sort or filter.
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT \"Descrizione\" FROM \"Schede\" ORDER BY \"ID\""));
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out.join(QLatin1Char(','));
}

void DataSetTest::opensOnFirstRowInSortOrder()
{
    // recNo counts from 0. bof is true on the first row and eof on the last, since last sets eof
    // while standing on Etna Rosso.
    QCOMPARE(descriptions(*m_set), QStringList({"Amarone", "Barolo", "Chianti", "Dolcetto", "Etna Rosso"}));
    QCOMPARE(m_set->recNo(), 0);
    QVERIFY(m_set->bof());
    QVERIFY(!m_set->eof());
    m_set->last();
    QVERIFY(m_set->eof());
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Etna Rosso"));
    // next past the end keeps the cursor on row 4 with eof still true.
    m_set->next();
    QVERIFY(m_set->eof());
    QCOMPARE(m_set->recNo(), 4);
}

void DataSetTest::missingTableOrColumnFailsOnOpen_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("named");
    // Each row removes a column, the sort column, a journal column or a whole table that the
    // schema description expects. Opening must then fail with a message naming what is gone.
    QTest::newRow("a column") << "Schede"
                              << "ALTER TABLE \"Schede\" DROP COLUMN \"Note\""
                              << "Note";
    QTest::newRow("the sort column") << "Schede"
                                     << "ALTER TABLE \"Schede\" DROP COLUMN \"Descrizione\""
                                     << "Descrizione";
    QTest::newRow("a journal column") << "Giornale"
                                      << "ALTER TABLE \"Giornale\" DROP COLUMN \"Data\""
                                      << "Data";
    QTest::newRow("a table") << "Giornale"
                             << "DROP TABLE \"Giornale\""
                             << "Giornale";
}

void DataSetTest::missingTableOrColumnFailsOnOpen()
{
    QFETCH(QString, table);
    QFETCH(QString, statement);
    QFETCH(QString, named);
    // The set from init is closed before the table is altered. A new set on the altered table must
    // throw on open and stay closed.
    m_set->close();
    m_db->exec(statement);
    DataSet set(*m_db, CellarSchema::table(table));
    set.setSortTerms({QStringLiteral("[ID] ASC")});
    try {
        set.open();
        QFAIL("the set opened without the missing part");
    } catch (const DataSetError& e) {
        QVERIFY2(e.message().contains(named), qPrintable(e.message()));
    }
    QVERIFY(!set.isOpen());
}

void DataSetTest::filterSwitchReadsAgainAndStandsOnFirst()
{
    // offered counts how often the filter callback runs. Switching the filter on reads again and
    // offers each of the five rows once.
    int offered = 0;
    m_set->onFilterRecord = [&](const Record& r) {
        ++offered;
        return r.asFloat(QStringLiteral("Quantita")) > 0;
    };
    // The cursor stands on row 2 before filtering. The switch puts it back on row 0, and the same
    // happens when the filter is switched off.
    m_set->next();
    m_set->next();
    m_set->setFiltered(true);
    QCOMPARE(offered, 5);
    QCOMPARE(descriptions(*m_set), QStringList({"Barolo", "Chianti", "Etna Rosso"}));
    QCOMPARE(m_set->recNo(), 0);
    m_set->last();
    m_set->setFiltered(false);
    QCOMPARE(m_set->recordCount(), 5);
    QCOMPARE(m_set->recNo(), 0);
}

void DataSetTest::settingTheSameFilterDoesNothing()
{
    // setFiltered with the value already in force changes nothing: no rowsReset and the same
    // recNo. Here the first setFiltered(false) and the second setFiltered(true) are both no-ops,
    // so only the first setFiltered(true) counts as a reset.
    m_set->onFilterRecord = [](const Record&) { return true; };
    m_set->next();
    QSignalSpy resets(m_set.get(), &DataSet::rowsReset);
    m_set->setFiltered(false);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(m_set->recNo(), 1);
    m_set->setFiltered(true);
    m_set->next();
    m_set->setFiltered(true);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(m_set->recNo(), 1);
}

void DataSetTest::firstReadsAgainThroughTheFilter()
{
    // Every description with an 'o' passes, which is all but Chianti, giving 4. The callback runs
    // only when the set reads, so changing needle alone leaves the count at 4 until first() reads
    // again.
    QString needle = QStringLiteral("o");
    m_set->onFilterRecord = [&](const Record& r) {
        return r.asString(QStringLiteral("Descrizione")).contains(needle);
    };
    m_set->setFiltered(true);
    QCOMPARE(m_set->recordCount(), 4);
    needle = QStringLiteral("Bar"); // typing alone changes nothing
    QCOMPARE(m_set->recordCount(), 4);
    m_set->first();
    QCOMPARE(descriptions(*m_set), QStringList({"Barolo"}));
}

void DataSetTest::sortTermsReadAgainInNewOrder()
{
    // The new order is made from the held rows: Anno descending gives 2021, 2020, 2019, 2016,
    // 2015, and the cursor goes to row 0.
    m_set->next();
    m_set->setSortTerms({QStringLiteral("[Anno] DESC")});
    QCOMPARE(descriptions(*m_set), QStringList({"Dolcetto", "Etna Rosso", "Chianti", "Barolo", "Amarone"}));
    QCOMPARE(m_set->recNo(), 0);
    // Rows written by someone else show once the set is read again; a new order alone is made in memory.
    m_db->exec(
        QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\", \"Anno\") VALUES ('Zibibbo', '2022')"));
    // Zibibbo was inserted behind the set, so sorting again still shows 5 rows. Only refresh reads
    // it in.
    m_set->setSortTerms({QStringLiteral("[Descrizione] ASC")});
    QCOMPARE(m_set->recordCount(), 5);
    m_set->refresh();
    // Zibibbo's Quantita is NULL, so under the quantity term it sorts ahead of the zeros.
    m_set->setSortTerms({QStringLiteral("[Quantita] ASC"), QStringLiteral("[Descrizione] DESC")});
    QCOMPARE(descriptions(*m_set).first(), QStringLiteral("Zibibbo")); // NULL sorts first
}

void DataSetTest::badSortTermsLeaveTheSetAsItWas()
{
    m_set->next();
    // A term that is not a plain column with a direction is refused. The terms, the cursor on row
    // 1 and the five held rows all stay as they were.
    QVERIFY_THROWS_EXCEPTION(DataSetError,
                             m_set->setSortTerms({QStringLiteral("[Descrizione]; DELETE FROM Schede")}));
    QCOMPARE(m_set->sortTerms(), QStringList({QStringLiteral("[Descrizione] ASC")}));
    QCOMPARE(m_set->recNo(), 1);
    QCOMPARE(m_set->recordCount(), 5);
}

void DataSetTest::editOnEmptySetInserts()
{
    DataSet journal(*m_db, CellarSchema::table(QStringLiteral("Giornale")));
    // Giornale is opened with no sort terms set.
    journal.open();
    QCOMPARE(journal.recordCount(), 0);
    QVERIFY(journal.eof() && journal.bof());
    // On an empty set, edit starts an insert. The first row gets ID 1, and a QDate reads back as
    // midnight of that day.
    journal.edit();
    QCOMPARE(journal.state(), DataSet::State::Insert);
    journal.setValue(QStringLiteral("Causale"), QStringLiteral("C"));
    journal.setValue(QStringLiteral("Data"), QDate(2026, 3, 1));
    journal.post();
    QCOMPARE(journal.recordCount(), 1);
    QCOMPARE(journal.asInteger(QStringLiteral("ID")), 1);
    QCOMPARE(journal.asDateTime(QStringLiteral("Data")), QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
}

void DataSetTest::deleteMovesToFollowingThenPrevious()
{
    // Removing Barolo makes the following row, Chianti, current.
    m_set->next(); // Barolo
    m_set->remove();
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Chianti"));
    m_set->last();
    // Removing the last row, Etna Rosso, falls back to the row before it, Dolcetto. The stored
    // rows in ID order are then Chianti, Amarone, Dolcetto.
    m_set->remove();
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Dolcetto"));
    QCOMPARE(storedDescriptions(), QStringLiteral("Chianti,Amarone,Dolcetto"));
    while (m_set->recordCount() > 0)
        m_set->remove();
    QVERIFY(m_set->eof());
    // Removing from an empty set throws.
    QVERIFY_THROWS_EXCEPTION(DataSetError, m_set->remove());
}

void DataSetTest::beforeDeleteCancelsSilently()
{
    // beforeDelete returning false cancels the delete without an exception. Barolo has 12 bottles,
    // so it stays current and the set stays in Browse.
    m_set->beforeDelete = [](DataSet& s) { return s.asFloat(QStringLiteral("Quantita")) == 0; };
    m_set->next(); // Barolo, 12 bottles
    m_set->remove();
    QCOMPARE(m_set->recordCount(), 5);
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Barolo"));
    QCOMPARE(m_set->state(), DataSet::State::Browse);
}

void DataSetTest::cancelDropsChangesAndNewRows()
{
    // cancel restores the edited row's values. An appended row is dropped, and the database keeps
    // its five rows in ID order.
    m_set->edit();
    m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("Changed"));
    m_set->cancel();
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Amarone"));
    m_set->append();
    m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("Never stored"));
    m_set->cancel();
    QCOMPARE(m_set->recordCount(), 5);
    QCOMPARE(storedDescriptions(), QStringLiteral("Chianti,Amarone,Barolo,Etna Rosso,Dolcetto"));
}

void DataSetTest::movingWhileEditing_data()
{
    // Standing on Barolo (second of Amarone, Barolo, Chianti, Dolcetto, Etna Rosso), the row is edited or
    // a new one started; each move names a row as the user saw it, wherever storing puts the edited one.
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("lands");
    struct Row
    {
        const char* move;
        const char* none;      // edited, nothing changed
        const char* year;      // edited, the vintage changed: the row keeps its place
        const char* key;       // edited, renamed "Zibibbo": the row moves to the end
        const char* added;     // a new row "Aglianico": it goes first
        const char* untouched; // a new row left empty
    };
    // The sort move orders by Anno. An edited row with vintage 1999 goes first, which is why the
    // year, key and added columns land on Barolo, Zibibbo and Aglianico. With nothing changed, or
    // with an untouched new row, Amarone (2015) is first. moveTo(2) and locate land on Chianti in
    // every case.
    const Row rows[] = {
        {"first", "Amarone", "Amarone", "Amarone", "Aglianico", "Amarone"},
        {"last", "Etna Rosso", "Etna Rosso", "Zibibbo", "Etna Rosso", "Etna Rosso"},
        {"next", "Chianti", "Chianti", "Chianti", "Amarone", "Chianti"},
        {"prior", "Amarone", "Amarone", "Amarone", "Aglianico", "Amarone"},
        {"moveTo", "Chianti", "Chianti", "Chianti", "Chianti", "Chianti"},
        {"locate", "Chianti", "Chianti", "Chianti", "Chianti", "Chianti"},
        {"filter", "Amarone", "Amarone", "Amarone", "Aglianico", "Amarone"},
        {"sort", "Amarone", "Barolo", "Zibibbo", "Aglianico", "Amarone"},
    };
    for (const Row& r : rows) {
        QTest::addRow("%s, nothing changed", r.move) << r.move << "none" << r.none;
        QTest::addRow("%s after a change", r.move) << r.move << "year" << r.year;
        QTest::addRow("%s after a change of the sort key", r.move) << r.move << "key" << r.key;
        QTest::addRow("%s after a new row", r.move) << r.move << "added" << r.added;
        QTest::addRow("%s after an untouched new row", r.move) << r.move << "untouched" << r.untouched;
    }
}

void DataSetTest::movingWhileEditing()
{
    QFETCH(QString, move);
    QFETCH(QString, edit);
    QFETCH(QString, lands);
    // A filter that lets every row through, so the filter move reads again without dropping any
    // card.
    m_set->onFilterRecord = [](const Record&) { return true; };
    m_set->next();
    // An appended row with no values set is dropped by the move. Every other edit is posted by it.
    const bool append = edit == QLatin1String("added") || edit == QLatin1String("untouched");
    const bool change = edit != QLatin1String("none") && edit != QLatin1String("untouched");
    if (append)
        m_set->append();
    else
        m_set->edit();
    if (change)
        m_set->setValue(QStringLiteral("Anno"), QStringLiteral("1999"));
    if (edit == QLatin1String("key"))
        m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("Zibibbo"));
    else if (edit == QLatin1String("added"))
        m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("Aglianico"));
    if (move == QLatin1String("first"))
        m_set->first();
    else if (move == QLatin1String("last"))
        m_set->last();
    else if (move == QLatin1String("next"))
        m_set->next();
    else if (move == QLatin1String("prior"))
        m_set->prior();
    else if (move == QLatin1String("moveTo"))
        m_set->moveTo(2);
    else if (move == QLatin1String("locate"))
        m_set->locate(QStringLiteral("Descrizione"), QStringLiteral("Chianti"));
    else if (move == QLatin1String("filter"))
        m_set->setFiltered(true);
    else
        m_set->setSortTerms({QStringLiteral("[Anno] ASC")});
    // Whatever the move, the set ends in Browse on the expected row.
    QCOMPARE(m_set->state(), DataSet::State::Browse);
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), lands);
    // The current values and the held row at recNo must agree, so the cursor really points at the
    // row it reports.
    QCOMPARE(m_set->rowAt(m_set->recNo()).asString(QStringLiteral("Descrizione")), lands);
    // The table gains a sixth row only for an appended row with values. It holds one 1999 vintage
    // whenever a change was made.
    QSqlQuery q = m_db->exec(QStringLiteral(
        "SELECT count(*), sum(CASE WHEN \"Anno\" = '1999' THEN 1 ELSE 0 END) FROM \"Schede\""));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 5 + (append && change ? 1 : 0));
    QCOMPARE(q.value(1).toInt(), change ? 1 : 0);
}

void DataSetTest::postedRowTakesItsSortedPlace()
{
    // The new row takes its sorted place when posted. 'cannonau' falls between Barolo and Chianti
    // because case is ignored, and the cursor follows it to row 2.
    m_set->append();
    m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("cannonau"));
    m_set->post();
    QCOMPARE(descriptions(*m_set),
             QStringList({"Amarone", "Barolo", "cannonau", "Chianti", "Dolcetto", "Etna Rosso"}));
    QCOMPARE(m_set->recNo(), 2);
    // Renaming the row to Aglianico moves it, and the cursor, to row 0. A refresh then gives the
    // same list, so the held order matches a fresh read.
    m_set->edit();
    m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("Aglianico"));
    m_set->post();
    QCOMPARE(m_set->recNo(), 0);
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Aglianico"));
    // What is held matches a fresh read from the database.
    const QStringList held = descriptions(*m_set);
    m_set->refresh();
    QCOMPARE(descriptions(*m_set), held);
}

void DataSetTest::rankedOrderHoldsThroughChanges()
{
    // The cards with bottles first, the most bottles ahead; the empty ones after, by description.
    const int stock = m_set->fields().indexOf(QStringLiteral("Quantita"));
    // Key for each row: stock n becomes -n, so more bottles come first, and an empty stock becomes
    // infinity so it comes after. The second part is 0 for every row, so ties fall to the
    // description term. Trace: Barolo -12, Chianti -6, Etna Rosso -3, then Amarone and Dolcetto by
    // name.
    m_set->setRankedOrder(
        [stock](const RowStore& store, int slot) {
            const double n = store.real(slot, stock);
            return HeldOrder::RankKey{n > 0 ? -n : std::numeric_limits<double>::infinity(), 0};
        },
        {QStringLiteral("[Descrizione] ASC")});
    QVERIFY(m_set->isRanked());
    QCOMPARE(descriptions(*m_set),
             QStringList({"Barolo", "Chianti", "Etna Rosso", "Amarone", "Dolcetto"}));
    // A stored change moves the row to its ranked place, and the cursor with it.
    QVERIFY(m_set->locate(QStringLiteral("Descrizione"), QStringLiteral("Etna Rosso")));
    m_set->edit();
    m_set->setValue(QStringLiteral("Quantita"), 20);
    m_set->post();
    QCOMPARE(m_set->recNo(), 0);
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")), QStringLiteral("Etna Rosso"));
    // Another writer's change takes its place by the same rule.
    m_db->exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = 1 WHERE \"Descrizione\" = 'Dolcetto'"));
    m_set->refresh();
    QCOMPARE(descriptions(*m_set),
             QStringList({"Etna Rosso", "Barolo", "Chianti", "Dolcetto", "Amarone"}));
    // A sort by columns ends the ranking.
    m_set->setSortTerms({QStringLiteral("[Descrizione] ASC")});
    QVERIFY(!m_set->isRanked());
    QCOMPARE(descriptions(*m_set),
             QStringList({"Amarone", "Barolo", "Chianti", "Dolcetto", "Etna Rosso"}));
}

void DataSetTest::orderEqualsAFreshRead_data()
{
    // The terms cover text, a number, a yes/no column, a date column, and Ricarico filled with
    // integers or NULL.
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("description") << QStringList{"[Descrizione] ASC"};
    QTest::newRow("description, descending") << QStringList{"[Descrizione] DESC"};
    QTest::newRow("group, then description") << QStringList{"[Gruppo]", "[Descrizione]"};
    QTest::newRow("stock, then code descending") << QStringList{"[Quantita] ASC", "[Codice] DESC"};
    QTest::newRow("wine list, type, description")
        << QStringList{"[Incarta] DESC", "[Tipologia]", "[Descrizione]"};
    QTest::newRow("limit date") << QStringList{"[Scadenza]"};
    QTest::newRow("mark-up descending") << QStringList{"[Ricarico] DESC"};
}

void DataSetTest::orderEqualsAFreshRead()
{
    // Random cards full of ties, case and accent variants, empty values and mixed kinds: the order
    // made in memory must be the engine's own ORDER BY (then row id), after the read and after edits.
    QFETCH(QStringList, terms);
    m_set->close();
    const char* const words[] = {"",   "a", "A",  "b",  "B",  "z",  "Z",  "é",  "É", "ä",  "Ä", "_", "0",
                                 "10", "9", "aB", "Ab", "zz", "Ça", "ca", "CA", " ", "a ", "ß", "~", "\x7f"};
    const int nWords = int(sizeof(words) / sizeof(words[0]));
    // Seeded from the data tag, so the cards are random yet the same on every run of a row.
    QRandomGenerator g(quint32(qHash(QTest::currentDataTag())));
    // One time in eight the value is NULL. Otherwise one to three words are joined and cut to 10
    // characters, which gives empty strings, case pairs, accents and leading spaces.
    auto text = [&]() -> QVariant {
        if (g.bounded(8) == 0)
            return QVariant();
        QString t;
        const int parts = int(g.bounded(3));
        for (int i = 0; i <= parts; ++i)
            t += QString::fromUtf8(words[g.bounded(nWords)]);
        return t.left(10);
    };
    // The 300 inserts are committed together.
    m_db->transaction();
    for (int i = 0; i < 300; ++i) {
        // Quantita is NULL one time in six. Otherwise it takes a value from -2 to 2.5 in steps of
        // 0.5, so negatives, zero and halves all occur.
        const QVariant quantity =
            g.bounded(6) == 0 ? QVariant() : QVariant(double(g.bounded(5)) - 2 + (g.bounded(2) ? 0.5 : 0));
        // Scadenza is NULL one time in four, otherwise a day 10 to 12 of months 1 to 3. Many rows
        // therefore share a date.
        const QVariant limit =
            g.bounded(4) == 0
                ? QVariant()
                : QVariant(QStringLiteral("2026-0%1-1%2T00:00:00").arg(1 + g.bounded(3)).arg(g.bounded(3)));
        m_db->exec(QStringLiteral("INSERT INTO \"Schede\" (\"Codice\", \"Descrizione\", \"Gruppo\", "
                                  "\"Tipologia\", \"Quantita\", "
                                  "\"Incarta\", \"Scadenza\", \"Ricarico\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {text(), text(), text(), text(), quantity, int(g.bounded(2)), limit,
                    g.bounded(3) == 0 ? QVariant() : QVariant(int(g.bounded(3)))});
    }
    m_db->commit();
    DataSet set(*m_db, CellarSchema::table(QStringLiteral("Schede")));
    set.setSortTerms(terms);
    set.open();
    // Compares row ids rather than texts, so the order among rows with equal keys is checked too.
    auto check = [&](const char* when) {
        QSqlQuery q =
            m_db->exec(QStringLiteral("SELECT \"ID\" FROM \"Schede\" ORDER BY %1").arg(freshOrder(terms)));
        QList<qint64> fresh, held;
        while (q.next())
            fresh << q.value(0).toLongLong();
        for (int i = 0; i < set.recordCount(); ++i)
            held << set.rowAt(i).rowId();
        QVERIFY2(held == fresh, when);
    };
    check("after the read");
    // Forty posts of random edits and ten appended rows must each end up where a fresh read would
    // place them.
    for (int i = 0; i < 40; ++i) {
        set.moveTo(int(g.bounded(set.recordCount())));
        set.edit();
        set.setValue(QStringLiteral("Descrizione"), text());
        set.setValue(QStringLiteral("Gruppo"), text());
        set.setValue(QStringLiteral("Quantita"), double(g.bounded(4)));
        set.post();
    }
    for (int i = 0; i < 10; ++i) {
        set.append();
        set.setValue(QStringLiteral("Descrizione"), text());
        set.setValue(QStringLiteral("Codice"), text());
        set.post();
    }
    check("after edits and new rows");
    // Sorting by Codice and back re-sorts the held rows in memory, and the result must again equal
    // the engine's order.
    set.setSortTerms({QStringLiteral("[Codice]")});
    set.setSortTerms(terms);
    check("after sorting again in memory");
}

void DataSetTest::journalInPages_data()
{
    QTest::addColumn<int>("pageSize");
    // Sizes of 1, sizes that split the 11 rows unevenly, 11 and 12 around the whole journal, and
    // one page larger than all of it.
    for (int size : {1, 2, 3, 5, 11, 12, 100})
        QTest::addRow("%d rows a page", size) << size;
}

void DataSetTest::journalInPages()
{
    // A journal of 11 rows read a few rows at a time behaves as one read whole.
    QFETCH(int, pageSize);
    m_db->transaction();
    for (int i = 1; i <= 11; ++i)
        m_db->exec(QStringLiteral(
                       "INSERT INTO \"Giornale\" (\"Causale\", \"Data\", \"Quantita\") VALUES ('C', ?, ?)"),
                   {QStringLiteral("2026-01-%1T00:00:00").arg(i, 2, 10, QLatin1Char('0')), double(i)});
    m_db->commit();
    DataSet journal(*m_db, CellarSchema::table(QStringLiteral("Giornale")));
    journal.setPageSize(pageSize);
    journal.open();
    // walk runs from first until eof, so it leaves the cursor on the last row.
    auto walk = [&journal] {
        QList<int> seen;
        for (journal.first(); !journal.eof(); journal.next())
            seen << int(journal.asFloat(QStringLiteral("Quantita")));
        return seen;
    };
    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    QCOMPARE(walk(), all);
    QCOMPARE(journal.recordCount(), 11);
    QCOMPARE(journal.asFloat(QStringLiteral("Quantita")), 11.0); // eof stands on the last row
    journal.first();
    QVERIFY(journal.bof());
    QCOMPARE(journal.recNo(), 0);
    journal.last();
    QVERIFY(journal.eof());
    QCOMPARE(journal.recNo(), 10);
    QList<int> backwards;
    for (; !journal.bof(); journal.prior())
        backwards << int(journal.asFloat(QStringLiteral("Quantita")));
    QCOMPARE(backwards, QList<int>({11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    // rowAt reaches rows on any page in any order. Row i holds quantity i + 1.
    for (int i : {7, 0, 10, 3})
        QCOMPARE(journal.rowAt(i).asFloat(QStringLiteral("Quantita")), double(i + 1));
    journal.moveTo(8);
    QCOMPARE(journal.asFloat(QStringLiteral("Quantita")), 9.0);
    QCOMPARE(journal.recNo(), 8);
    // The row dated 6 January is row 5. A date that is not found leaves the cursor on that same
    // row.
    QVERIFY(journal.locate(QStringLiteral("Data"), QDate(2026, 1, 6)));
    QCOMPARE(journal.recNo(), 5);
    QVERIFY(!journal.locate(QStringLiteral("Data"), QDate(2026, 2, 1)));
    QCOMPARE(journal.recNo(), 5);
    QCOMPARE(journal.asFloat(QStringLiteral("Quantita")), 6.0);

    // The date filter: only the rows it lets through, page after page.
    journal.onFilterRecord = [](const Record& r) {
        // Lets through quantities divisible by 3, that is 3, 6 and 9, whichever pages they come
        // from.
        return int(r.asFloat(QStringLiteral("Quantita"))) % 3 == 0;
    };
    journal.setFiltered(true);
    QCOMPARE(walk(), QList<int>({3, 6, 9}));
    QCOMPARE(journal.recordCount(), 3);
    journal.last();
    QCOMPARE(journal.asFloat(QStringLiteral("Quantita")), 9.0);
    QCOMPARE(journal.rowAt(1).asFloat(QStringLiteral("Quantita")), 6.0);

    // A new row is the last one and current, even where the filter would not let it through.
    journal.first();
    journal.append();
    journal.setValue(QStringLiteral("Causale"), QStringLiteral("S"));
    journal.setValue(QStringLiteral("Quantita"), -1.0);
    journal.post();
    QCOMPARE(journal.asFloat(QStringLiteral("Quantita")), -1.0);
    // -1 % 3 is -1, so the filter would refuse the new row, yet it is last and current, and next
    // only sets eof.
    journal.next();
    QVERIFY(journal.eof());
    journal.setFiltered(false);
    QCOMPARE(walk(), all + QList<int>{-1});

    // Deleting: the following row becomes current, across a page end too.
    journal.moveTo(std::min(pageSize - 1, 9));
    const int removed = int(journal.asFloat(QStringLiteral("Quantita")));
    journal.remove();
    QCOMPARE(int(journal.asFloat(QStringLiteral("Quantita"))), removed + 1);
    journal.last();
    // last is the appended -1 row. Removing it makes the previous row, 11, current.
    journal.remove(); // the new row
    QCOMPARE(journal.asFloat(QStringLiteral("Quantita")), 11.0);
    QList<int> left = all;
    left.removeOne(removed);
    QCOMPARE(walk(), left);
    QCOMPARE(journal.recordCount(), 10);
    // Editing a row keeps it in its place.
    journal.moveTo(2);
    journal.edit();
    journal.setValue(QStringLiteral("Causale"), QStringLiteral("S"));
    // next posts the edit. The appended 'S' row is gone, so the one 'S' row in the database is the
    // edited one. The cursor moves on to row 3 as though the edited row never moved.
    journal.next();
    QCOMPARE(journal.recNo(), 3);
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT count(*) FROM \"Giornale\" WHERE \"Causale\" = 'S'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void DataSetTest::newRowRuleAndCalculatedFields()
{
    m_set->close();
    DataSet set(*m_db, CellarSchema::table(QStringLiteral("Schede")));
    // The calculated field is added before open, and onCalcFields fills it for every row read.
    // calculated is only checked to be at least 5, since the callback may run more than once a
    // row.
    set.addCalculatedField(QStringLiteral("Doppio"), FieldKind::Float);
    int calculated = 0;
    set.onCalcFields = [&](Record& r) {
        ++calculated;
        r.setValue(QStringLiteral("Doppio"), r.asFloat(QStringLiteral("Quantita")) * 2);
    };
    // onNewRecord gives each appended row Ricarico 2.5, and this default alone does not mark the
    // row modified.
    set.onNewRecord = [](DataSet& s) { s.setValue(QStringLiteral("Ricarico"), 2.5); };
    int posted = 0;
    set.afterPost = [&](DataSet&) { ++posted; };
    set.open();
    // Computed whenever a row's values are made: every row read has them.
    for (int i = 0; i < set.recordCount(); ++i)
        QCOMPARE(set.rowAt(i).asFloat(QStringLiteral("Doppio")),
                 set.rowAt(i).asFloat(QStringLiteral("Quantita")) * 2);
    QVERIFY(calculated >= 5);
    set.append();
    QCOMPARE(set.asFloat(QStringLiteral("Ricarico")), 2.5);
    QVERIFY(!set.isModified()); // defaults alone do not make a row worth keeping
    // Setting Quantita to 4 recomputes Doppio to 8 at once, before the post, and the post keeps
    // it. afterPost runs once.
    set.setValue(QStringLiteral("Quantita"), 4);
    QCOMPARE(set.asFloat(QStringLiteral("Doppio")), 8.0);
    set.post();
    QCOMPARE(posted, 1);
    QCOMPARE(set.asFloat(QStringLiteral("Doppio")), 8.0);
}

void DataSetTest::valuesTravelAsParameters()
{
    // The quotes, semicolon and comment marker reach the database as a bound value. The text reads
    // back unchanged, and Schede is still there to be queried.
    const QString nasty = QStringLiteral("O'Neil\"; DROP TABLE Schede; --");
    m_set->append();
    m_set->setValue(QStringLiteral("Note"), nasty);
    m_set->post();
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT \"Note\" FROM \"Schede\" WHERE \"Note\" = ?"), {nasty});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), nasty);
}

void DataSetTest::refusedRowKeepsTheEdit_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("deletedMeanwhile");
    QTest::addColumn<QString>("message");
    // 14 characters break Codice's check, and the message contains CHECK. In the second row the
    // edited card, Amarone, is deleted from the table under the set, so the post fails with a
    // message containing 'no longer'.
    QTest::newRow("a value the database refuses") << "12345678901234" << false << "CHECK";
    QTest::newRow("a row someone else deleted") << "800123" << true << "no longer";
}

void DataSetTest::refusedRowKeepsTheEdit()
{
    QFETCH(QString, code);
    QFETCH(bool, deletedMeanwhile);
    QFETCH(QString, message);
    m_set->edit();
    m_set->setValue(QStringLiteral("Codice"), code);
    if (deletedMeanwhile)
        m_db->exec(QStringLiteral("DELETE FROM \"Schede\" WHERE \"Descrizione\" = 'Amarone'"));
    try {
        m_set->post();
        QFAIL("the row must be refused");
    } catch (const DataSetError& e) {
        QVERIFY2(e.message().contains(message, Qt::CaseInsensitive), qPrintable(e.message()));
    }
    // A refused post leaves the set in Edit with the typed value still in place. cancel drops it,
    // and no Codice ever reached the database.
    QCOMPARE(m_set->state(), DataSet::State::Edit);
    QCOMPARE(m_set->asString(QStringLiteral("Codice")), code);
    m_set->cancel();
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT count(*) FROM \"Schede\" WHERE \"Codice\" IS NOT NULL"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // After cancel the set is no longer editing, and setValue throws.
    QVERIFY_THROWS_EXCEPTION(DataSetError, m_set->setValue(QStringLiteral("Codice"), QStringLiteral("x")));
}

void DataSetTest::locateFindsExactValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("found"); // empty: nothing found, the set stays where it was
    // locate needs the exact value. Of the vintages only Etna Rosso has 2020.
    QTest::newRow("text") << "Anno" << QVariant(QStringLiteral("2020")) << "Etna Rosso";
    // Unlike the database's '=' on text, which ignores case, locate finds nothing for 'barolo'.
    QTest::newRow("text, other case") << "Descrizione" << QVariant(QStringLiteral("barolo")) << "";
    QTest::newRow("number") << "Quantita" << QVariant(12) << "Barolo";
    QTest::newRow("number as text") << "Quantita" << QVariant(QStringLiteral("12")) << "Barolo";
    // Amarone and Dolcetto both hold 0. locate takes the first in sort order, Amarone.
    QTest::newRow("zero") << "Quantita" << QVariant(0.0) << "Amarone";
    QTest::newRow("letters for a number") << "Quantita" << QVariant(QStringLiteral("abc")) << "";
    QTest::newRow("empty text for a number") << "Quantita" << QVariant(QString()) << "";
    // The date matches Chianti's stored midnight whether it is given as a QDate, a QDateTime, ISO
    // text or the stored form. Text that is not a date, or a day that does not exist, finds
    // nothing.
    QTest::newRow("a date") << "Scadenza" << QVariant(QDate(2030, 4, 1)) << "Chianti";
    QTest::newRow("a date and time") << "Scadenza" << QVariant(QDateTime(QDate(2030, 4, 1), QTime(0, 0)))
                                     << "Chianti";
    QTest::newRow("a date as text") << "Scadenza" << QVariant(QStringLiteral("2030-04-01")) << "Chianti";
    QTest::newRow("stored form") << "Scadenza" << QVariant(QStringLiteral("2030-04-01T00:00:00"))
                                 << "Chianti";
    QTest::newRow("another day") << "Scadenza" << QVariant(QDate(2030, 4, 2)) << "";
    QTest::newRow("not a date") << "Scadenza" << QVariant(QStringLiteral("abc")) << "";
    QTest::newRow("impossible date") << "Scadenza" << QVariant(QStringLiteral("2030-02-30")) << "";
}

void DataSetTest::locateFindsExactValues()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(QString, found);
    m_db->exec(
        QStringLiteral("UPDATE \"Schede\" SET \"Scadenza\" = '2030-04-01T00:00:00' WHERE \"Descrizione\" = "
                       "'Chianti'"));
    m_set->refresh();
    // Starting on the last row, Etna Rosso, shows that a failed locate leaves the cursor where it
    // was.
    m_set->last();
    QCOMPARE(m_set->locate(field, value), !found.isEmpty());
    QCOMPARE(m_set->asString(QStringLiteral("Descrizione")),
             found.isEmpty() ? QStringLiteral("Etna Rosso") : found);
}

void DataSetTest::modelFollowsTheSet()
{
    // The model shows three of the set's columns, in this order.
    DataSetModel model(
        m_set.get(), {QStringLiteral("Descrizione"), QStringLiteral("Quantita"), QStringLiteral("Incarta")});
    model.setLocale(QLocale::c());
    // The translator turns the header key [QUANTITA] into Stock and returns every other key
    // unchanged, so column 0 shows its raw key.
    model.setTranslator([](const QString& key) {
        return key == QLatin1String("[QUANTITA]") ? QStringLiteral("Stock") : key;
    });
    // QAbstractItemModelTester checks the model's consistency on every change below and reports
    // through QtTest.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Stock"));
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("[DESCRIZIONE]"));
    // With the C locale, Amarone's zero stock shows empty and Barolo's 12 shows as '12'.
    QCOMPARE(model.index(0, 1).data().toString(), QString()); // zero stock shows nothing
    QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("12"));
    // Only Barolo (12) and Chianti (6) pass, and the cursor stands on Barolo.
    m_set->onFilterRecord = [](const Record& r) { return r.asFloat(QStringLiteral("Quantita")) > 5; };
    m_set->setFiltered(true);
    QCOMPARE(model.rowCount(), 2);
    // An edit not yet posted already shows in the model.
    m_set->edit();
    m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("Barolo Riserva"));
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Barolo Riserva"));
    m_set->post();
    // remove takes Barolo out, leaving Chianti as the model's only row.
    m_set->remove();
    QCOMPARE(model.rowCount(), 1);
}

void DataSetTest::displayFormats_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");
    // '#' rounds to a whole number with no thousands separator and shows zero, or anything that
    // rounds to zero, as empty. Halves go away from zero: 1.5 shows 2 and -2.5 shows -3.
    QTest::newRow("# zero") << 0.0 << "#"
                            << "";
    QTest::newRow("# whole") << 12.0 << "#"
                             << "12";
    QTest::newRow("# mark-up 1.5") << 1.5 << "#"
                                   << "2";
    QTest::newRow("# negative half") << -2.5 << "#"
                                     << "-3";
    QTest::newRow("# rounds to zero") << 0.4 << "#"
                                      << "";
    QTest::newRow("# thousands") << 12345.0 << "#"
                                 << "12345";
    // Two fixed decimals, with no separator in 1234.50. Zero shows empty under this pattern and
    // under '0.####;;#'.
    QTest::newRow("price zero") << 0.0 << "0.00;;#"
                                << "";
    QTest::newRow("price") << 7.5 << "0.00;;#"
                           << "7.50";
    QTest::newRow("price negative") << -3.456 << "0.00;;#"
                                    << "-3.46";
    QTest::newRow("price large") << 1234.5 << "0.00;;#"
                                 << "1234.50";
    // Up to four decimals, dropping trailing zeros: 3.0 shows 3, and 1.33336 rounds to 1.3334.
    QTest::newRow("mark-up 2.5") << 2.5 << "0.####;;#"
                                 << "2.5";
    QTest::newRow("mark-up 2.1") << 2.1 << "0.####;;#"
                                 << "2.1";
    QTest::newRow("mark-up whole") << 3.0 << "0.####;;#"
                                   << "3";
    QTest::newRow("mark-up four decimals") << 1.3333 << "0.####;;#"
                                           << "1.3333";
    QTest::newRow("mark-up past four decimals") << 1.33336 << "0.####;;#"
                                                << "1.3334";
    QTest::newRow("mark-up zero") << 0.0 << "0.####;;#"
                                  << "";
    QTest::newRow("mark-up negative") << -1.25 << "0.####;;#"
                                      << "-1.25";
    // Halves of the decimal number the user sees, though 1.005 and 2.675 sit a hair below in binary:
    // the same as the movement window's boxes and the prints.
    QTest::newRow("price decimal half") << 1.005 << "0.00;;#"
                                        << "1.01";
    QTest::newRow("price decimal half 2.675") << 2.675 << "0.00;;#"
                                              << "2.68";
    QTest::newRow("price negative decimal half") << -1.005 << "0.00;;#"
                                                 << "-1.01";
}

void DataSetTest::displayFormats()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    QCOMPARE(DisplayFormat::format(value, pattern, QLocale::c()), shown);
}

void DataSetTest::writerAppendsTypedRows()
{
    TableWriter writer(*m_db, QStringLiteral("Giornale"));
    // A refused row is not stored, and the writer goes on (a server says so when the rows are sent).
    writer.setValue(QStringLiteral("Causale"), QStringLiteral("too long"));
    // The post and finish share one block because on a server the refusal may surface only at
    // finish, when the buffered rows are sent.
    QVERIFY_THROWS_EXCEPTION(DataSetError, {
        writer.post();
        writer.finish();
    });
    m_db->transaction();
    // These rows go inside the caller's transaction, and its commit sends whatever is still
    // buffered.
    writer.setValue(QStringLiteral("Causale"), QStringLiteral("S"));
    writer.setValue(QStringLiteral("Data"), QDate(2003, 5, 17));
    writer.setValue(QStringLiteral("Quantita"), -2.0);
    writer.post();
    // Only Causale is set for the second row, and its Data reads back NULL. The first row's values
    // do not carry over once it is posted.
    writer.setValue(QStringLiteral("Causale"), QStringLiteral("C"));
    writer.post();
    m_db->commit();
    // rowCount counts the table's rows. The refused row is not among them, so there are 2.
    QCOMPARE(writer.rowCount(), 2);
    QSqlQuery q =
        m_db->exec(QStringLiteral("SELECT \"Data\", \"Quantita\" FROM \"Giornale\" ORDER BY \"ID\""));
    QVERIFY(q.next());
    // setValue with a QDate stores the ISO text with a midnight time.
    QCOMPARE(q.value(0).toString(), QStringLiteral("2003-05-17T00:00:00"));
    QCOMPARE(q.value(1).toDouble(), -2.0);
    QVERIFY(q.next());
    QVERIFY(q.value(0).isNull());
}

void DataSetTest::emptyTextsAreOneValue()
{
    // An older file: the card window wrote missing groups, the importer empty ones.
    m_db->exec(QStringLiteral("DELETE FROM \"Schede\""));
    // Two NULL groups, two empty groups, and two named ones. Sorted by Gruppo then Descrizione,
    // the four without a group form one run in name order. They come ahead of bianchi (Arneis) and
    // Rossi (Etna), because case is ignored.
    const char* const rows[][2] = {{"Dolcetto", nullptr}, {"Amarone", ""},   {"Barolo", nullptr},
                                   {"Chianti", ""},       {"Etna", "Rossi"}, {"Arneis", "bianchi"}};
    for (const auto& r : rows)
        m_db->exec(QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\", \"Gruppo\") VALUES (?, ?)"),
                   {QString::fromUtf8(r[0]), r[1] ? QVariant(QString::fromUtf8(r[1])) : QVariant()});
    const QStringList terms{QStringLiteral("[Gruppo]"), QStringLiteral("[Descrizione]")};
    m_set->setSortTerms(terms);
    m_set->refresh();
    // The cards without a group are one run, in description order.
    QCOMPARE(descriptions(*m_set),
             QStringList({"Amarone", "Barolo", "Chianti", "Dolcetto", "Arneis", "Etna"}));
    // The engine, ordered by freshOrder, gives the same list as the set.
    QSqlQuery q = m_db->exec(
        QStringLiteral("SELECT \"Descrizione\" FROM \"Schede\" ORDER BY %1").arg(freshOrder(terms)));
    QStringList fresh;
    while (q.next())
        fresh << q.value(0).toString();
    QCOMPARE(fresh, descriptions(*m_set));
    // Descending puts the named groups first, then the four without a group in reverse name order.
    m_set->setSortTerms({QStringLiteral("[Gruppo] DESC"), QStringLiteral("[Descrizione] DESC")});
    QCOMPARE(descriptions(*m_set),
             QStringList({"Etna", "Arneis", "Dolcetto", "Chianti", "Barolo", "Amarone"}));

    // Every writer stores an empty text as a missing one.
    m_set->append();
    m_set->setValue(QStringLiteral("Descrizione"), QStringLiteral("Soave"));
    m_set->setValue(QStringLiteral("Gruppo"), QString(""));
    m_set->post();
    m_db->transaction();
    TableWriter writer(*m_db, QStringLiteral("Schede"));
    writer.setValue(QStringLiteral("Descrizione"), QStringLiteral("Lugana"));
    writer.setValue(QStringLiteral("Gruppo"), QString(""));
    // An empty view, and with setTextKept a default string_view whose data pointer is null, must
    // both store NULL. So must setValue with an empty QString, through both the data set and the
    // writer.
    writer.setText(writer.columnOf(QStringLiteral("Zona")), std::string_view(""));
    writer.setTextKept(writer.columnOf(QStringLiteral("Note")), std::string_view());
    writer.post();
    m_db->commit();
    // Each selected column yields 'null' only when it is NULL. Both new rows must show it in all
    // three columns.
    QSqlQuery t = m_db->exec(
        QStringLiteral("SELECT CASE WHEN \"Gruppo\" IS NULL THEN 'null' END, CASE WHEN \"Zona\" IS NULL THEN "
                       "'null' END, CASE WHEN \"Note\" IS NULL THEN 'null' END FROM \"Schede\" WHERE "
                       "\"Descrizione\" IN ('Soave', 'Lugana')"));
    int rows2 = 0;
    while (t.next()) {
        ++rows2;
        for (int c = 0; c < 3; ++c)
            QCOMPARE(t.value(c).toString(), QStringLiteral("null"));
    }
    QCOMPARE(rows2, 2);
}

QTEST_GUILESS_MAIN(DataSetTest)
#include "DataSetTest.moc"
