/*
 * Tests the rules CellarData applies to its card and journal sets: a new card's defaults, the
 * computed Pronto and Valore fields, the search and print filters, the journal date range, the
 * deletion guard and the drop-down value lists. init() builds a fresh cellar file for each test
 * with eight cards and six journal rows. It installs a FixedClock, a ScriptedMessenger and filter
 * readers bound to this object's members, then opens the tables. Each test sets those members and
 * a filter mode, then reads the sets. initTestCase() picks a time zone whose clocks skip a
 * midnight, so the date rules are also checked across that gap.
 */
#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Messenger.h"

#include "DisplayFormat.h"
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <QtTest>
#include <ctime>
#include <memory>

namespace {

// A clock that returns whatever at holds, so a test moves time by assigning it.
class FixedClock : public Clock
{
public:
    QDateTime at;
    QDateTime now() const override { return at; }
};

// Records each text with a "W:" or "Q:" prefix and gives every question the same answer.
class ScriptedMessenger : public Messenger
{
public:
    QStringList shown;
    bool answer = false;
    void warning(const QString& text) override { shown << QStringLiteral("W:") + text; }
    bool question(const QString& text) override
    {
        shown << QStringLiteral("Q:") + text;
        return answer;
    }
};

// One row for Schede; the texts are UTF-8 C strings, converted in init().
struct Card
{
    const char* codice;
    const char* descrizione;
    const char* anno;
    const char* gruppo;
    const char* fornitore;
    const char* produttore;
    const char* tipologia;
    const char* note;
    double quantita;
    bool incarta;
};

// Eight cards covering the searches and selections below.
const Card cards[] = {
    {"800123", "45 BAROLO", "2016", "Rossi", "Enoteca Po", "Borgogno", "Rosso", "", 6, true},
    {"", "Soave Classico", "2021", "Bianchi", "Enoteca Po", "Pieropan", "Bianco", "Ottimo con Pesce", 12,
     false},
    {"", "Chianti", "2019", "rossi", "Vini Sud", "Castellare", "Rosso", "Annata fresca", -1, true},
    {"", "Verdicchio", "2020", "Bianchi", "Vini Sud", "Bucci", "Bianco", "Perlè", 0, true},
    {"", "Franciacorta", "2018", "Bollicine", "Enoteca Po", "Ca' del Bosco", "Spumante", "", 3, false},
    {"", "Prosecco", "2022", "Bollicine", "Vini Sud", "Bisol", "Spumante", "", 24, true},
    {"", "Lambrusco", "2022", "Rossi", "Vini Sud", "Medici", "Frizzante", "", 0, false},
    {"", "Amarone", "2015", "Rossi", "Enoteca Po", "Quintarelli", "Rosso", "", 2, true},
};

} // namespace

class CellarRulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void newCardTakesTheConfiguredMarkup();
    void pronto_data();
    void pronto();
    void prontoFollowsTheClock_data();
    void prontoFollowsTheClock();
    void valore_data();
    void valore();
    void search_data();
    void search();
    void searchUsesTheTextAtReadingTime();
    void onePassSearchAgreesWithEachCard();
    void typingNarrowsAndWidensTheSearch_data();
    void typingNarrowsAndWidensTheSearch();
    void printSelection_data();
    void printSelection();
    void journalRange_data();
    void journalRange();
    void daysIgnoreTheTimeZone();
    void deletionGuard_data();
    void deletionGuard();
    void storedCardExtendsTheLists();
    void listsRefillFromTheTable();
    void newCellarListsOfferStartingValues();
    void listQueryTakesOnlyCellarColumns();
    void listsFoldEveryLetter();
    void missingListColumnFails();

private:
    // Descrizione of each row the card set now lets through, in the set's order.
    QStringList passing();

    // Holds the cellar file; cleanup() resets it after m_data so the file outlives its connection.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CellarData> m_data;
    // CellarData keeps pointers to m_clock and m_msg; cleanup() resets m_data while both still
    // exist.
    FixedClock m_clock;
    ScriptedMessenger m_msg;
    // What the FilterInputs readers return. The readers are called at filtering time, so a test
    // assigns these before the set is read.
    QString m_ricerca, m_ckdescrizione, m_gruppo, m_fornitore, m_produttore, m_tipologia;
    bool m_incarta = false;
    QDate m_dadata, m_adata;
};

void CellarRulesTest::initTestCase()
{
    // A zone whose summer time starts at midnight: 2026-09-06 00:00 does not exist on its clocks.
    // Stored days and day arithmetic must not care.
    qputenv("TZ", "America/Santiago");
    // Makes the C runtime read the TZ value just set.
    tzset();
    // Confirms the zone really skips that midnight: the local time is either invalid or moved off
    // 00:00. Without the gap, the gap rows below would test nothing.
    QVERIFY(!QDateTime(QDate(2026, 9, 6), QTime(0, 0)).isValid() ||
            QDateTime(QDate(2026, 9, 6), QTime(0, 0)).time() != QTime(0, 0));
}

void CellarRulesTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    CellarSchema::createDatabase(path);
    m_data = std::make_unique<CellarData>();
    // Every Pronto row built on "afternoon" assumes the clock starts here.
    m_clock.at = QDateTime(QDate(2026, 6, 10), QTime(15, 30));
    // Clears the recorded texts and sets the answer back to false, since one test object serves
    // every test.
    m_msg = ScriptedMessenger();
    m_data->setClock(&m_clock);
    m_data->setMessenger(&m_msg);
    // Only the refusal key is replaced, inside whatever text carries it. Other keys keep their
    // brackets, and any padding passed with a key survives, as the deletionGuard rows expect.
    m_data->setTranslator([](const QString& t) {
        return QString(t).replace(QLatin1String("[CANCELLAZIONE_RIF]"), QLatin1String("Has stock"));
    });
    FilterInputs& in = m_data->inputs();
    // Each reader captures this and returns the member as it is when called, not as it was at
    // install time.
    in.ricerca = [this] { return m_ricerca; };
    in.ckdescrizione = [this] { return m_ckdescrizione; };
    in.selGruppo = [this] { return m_gruppo; };
    in.selfornitore = [this] { return m_fornitore; };
    in.selproduttore = [this] { return m_produttore; };
    in.seltipologia = [this] { return m_tipologia; };
    in.incarta = [this] { return m_incarta; };
    in.dadata = [this] { return m_dadata; };
    in.adata = [this] { return m_adata; };
    // The members persist between tests, so each test starts from no search, no selection and no
    // range.
    m_ricerca = m_ckdescrizione = m_gruppo = m_fornitore = m_produttore = m_tipologia = QString();
    m_incarta = false;
    m_dadata = m_adata = QDate();

    m_data->connectTo(path);
    Database& db = m_data->DB();
    db.transaction();
    // Every card gets Prezzo_Acq 10, and Incarta is stored as 1 or 0.
    for (const Card& c : cards)
        db.exec(
            QStringLiteral(
                "INSERT INTO Schede (Codice, Descrizione, Anno, Gruppo, Fornitore, Produttore, Tipologia, "
                "Note, Quantita, Incarta, Prezzo_Acq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 10)"),
            {QString::fromUtf8(c.codice), QString::fromUtf8(c.descrizione), QString::fromUtf8(c.anno),
             QString::fromUtf8(c.gruppo), QString::fromUtf8(c.fornitore), QString::fromUtf8(c.produttore),
             QString::fromUtf8(c.tipologia), QString::fromUtf8(c.note), c.quantita, c.incarta ? 1 : 0});
    // Two rows share a day and one falls on the day whose midnight is skipped. With the undated
    // row below, the journal holds six rows, the count of the "no bounds" row.
    const char* const journal[] = {"2026-01-05T00:00:00", "2026-02-01T00:00:00", "2026-02-01T00:00:00",
                                   "2026-03-15T00:00:00", "2026-09-06T00:00:00"};
    for (const char* day : journal)
        db.exec(QStringLiteral("INSERT INTO Giornale (Causale, Data) VALUES ('C', ?)"),
                {QString::fromLatin1(day)});
    db.exec(QStringLiteral("INSERT INTO Giornale (Causale) VALUES ('S')")); // a row without a date
    db.commit();
    // Opened after the commit so that the sets read every row inserted above.
    m_data->openTables();
}

void CellarRulesTest::cleanup()
{
    // The connection closes before the temporary directory and its file are removed.
    m_data.reset();
    m_dir.reset();
}

QStringList CellarRulesTest::passing()
{
    DataSet& s = m_data->Schede();
    QStringList out;
    for (int i = 0; i < s.recordCount(); ++i)
        out << s.rowAt(i).asString(QStringLiteral("Descrizione"));
    return out;
}

void CellarRulesTest::newCardTakesTheConfiguredMarkup()
{
    DataSet& config = m_data->intestazione();
    config.edit();
    config.setValue(QStringLiteral("Ricarico"), 2.8);
    config.post();
    DataSet& s = m_data->Schede();
    s.append();
    QCOMPARE(s.asFloat(QStringLiteral("Ricarico")), 2.8);
    QVERIFY(s.isNull(QStringLiteral("Quantita")) || s.asFloat(QStringLiteral("Quantita")) == 0);
    QCOMPARE(s.asBool(QStringLiteral("Incarta")), false);
    s.setValue(QStringLiteral("Descrizione"), QStringLiteral("Nuovo"));
    s.post();
    config.edit();
    config.setValue(QStringLiteral("Ricarico"), 3.0);
    config.post();
    QVERIFY(s.locate(QStringLiteral("Descrizione"), QStringLiteral("Nuovo")));
    QCOMPARE(s.asFloat(QStringLiteral("Ricarico")), 2.8);
}

// Pronto counts calendar days between the clock's day and Scadenza, not hours. A date in the past
// gives minus the difference; today and tomorrow give 0. A later date gives one day less than the
// difference, so ten days ahead gives 10 − 1 = 9, and the summer-time row spans 144 days and gives
// 143. No Scadenza gives 9999.
void CellarRulesTest::pronto_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDate>("limit");
    QTest::addColumn<int>("days");
    const QDate today(2026, 6, 10);
    const QDateTime afternoon(today, QTime(15, 30));
    QTest::newRow("none") << afternoon << QDate() << 9999;
    QTest::newRow("yesterday") << afternoon << today.addDays(-1) << -1;
    QTest::newRow("three days ago") << afternoon << today.addDays(-3) << -3;
    QTest::newRow("today") << afternoon << today << 0;
    QTest::newRow("tomorrow") << afternoon << today.addDays(1) << 0;
    QTest::newRow("ten days ahead") << afternoon << today.addDays(10) << 9;
    QTest::newRow("across a summer-time change") << afternoon << QDate(2026, 11, 1) << 143;
    // Half an hour before the skipped midnight: the next day still counts as one calendar day, so
    // 1 − 1 = 0, and four days back gives −4.
    const QDateTime beforeTheGap(QDate(2026, 9, 5), QTime(23, 30));
    QTest::newRow("the day whose midnight is skipped") << beforeTheGap << QDate(2026, 9, 6) << 0;
    QTest::newRow("two days after the gap") << beforeTheGap << QDate(2026, 9, 8) << 2;
    QTest::newRow("a day before the gap") << beforeTheGap << QDate(2026, 9, 1) << -4;
    // After the gap the count still runs from the clock's calendar day: ten days ahead is 10 − 1 =
    // 9.
    const QDateTime afterTheGap(QDate(2026, 9, 6), QTime(1, 10));
    QTest::newRow("just after the gap, next day") << afterTheGap << QDate(2026, 9, 7) << 0;
    QTest::newRow("just after the gap, ten days") << afterTheGap << QDate(2026, 9, 16) << 9;
}

// Pronto is read while editing, after post() and after refresh(), and must agree each time. The
// edit buffer and rows read back from the file therefore use one rule.
void CellarRulesTest::pronto()
{
    QFETCH(QDateTime, now);
    QFETCH(QDate, limit);
    QFETCH(int, days);
    m_clock.at = now;
    DataSet& s = m_data->Schede();
    s.edit();
    s.setValue(QStringLiteral("Scadenza"), limit);
    QCOMPARE(s.asInteger(QStringLiteral("Pronto")), days);
    s.post();
    QCOMPARE(s.asInteger(QStringLiteral("Pronto")), days);
    s.refresh();
    QCOMPARE(s.asInteger(QStringLiteral("Pronto")), days);
}

void CellarRulesTest::prontoFollowsTheClock_data()
{
    QTest::addColumn<QString>("reading");
    QTest::newRow("filter switched on") << "on";
    QTest::newRow("first while filtered") << "first";
    QTest::newRow("filter switched off") << "off";
    QTest::newRow("read again") << "refresh";
}

void CellarRulesTest::prontoFollowsTheClock()
{
    // A program left running past midnight shows today's days, not yesterday's.
    QFETCH(QString, reading);
    // Every card is ten days ahead of the clock's day, so each reads 9 now and 8 once the clock
    // moves on a day.
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Scadenza = '2026-06-20T00:00:00'"));
    DataSet& s = m_data->Schede();
    s.refresh();
    // For "first" and "off" the filter is already on before the clock moves; for "on" it is
    // switched on after.
    if (reading == QLatin1String("first") || reading == QLatin1String("off"))
        s.setFiltered(true);
    QCOMPARE(s.asInteger(QStringLiteral("Pronto")), 9);
    m_clock.at = m_clock.at.addDays(1);
    if (reading == QLatin1String("on"))
        s.setFiltered(true);
    else if (reading == QLatin1String("first"))
        s.first();
    else if (reading == QLatin1String("off"))
        s.setFiltered(false);
    else
        s.refresh();
    QCOMPARE(s.asInteger(QStringLiteral("Pronto")), 8);
    // The last row is checked as well as the cursor's, so every row is computed with the new day.
    QCOMPARE(s.rowAt(s.recordCount() - 1).asInteger(QStringLiteral("Pronto")), 8);
}

// Valore is Quantita times Prezzo_Acq: 6 × 7.5 = 45, and −2 × 7.5 = −15.
void CellarRulesTest::valore_data()
{
    QTest::addColumn<double>("quantita");
    QTest::addColumn<double>("prezzo");
    QTest::addColumn<double>("valore");
    QTest::newRow("six at 7.5") << 6.0 << 7.5 << 45.0;
    QTest::newRow("negative stock") << -2.0 << 7.5 << -15.0;
    QTest::newRow("no price") << 6.0 << 0.0 << 0.0;
}

void CellarRulesTest::valore()
{
    QFETCH(double, quantita);
    QFETCH(double, prezzo);
    QFETCH(double, valore);
    DataSet& s = m_data->Schede();
    s.edit();
    s.setValue(QStringLiteral("Quantita"), quantita);
    s.setValue(QStringLiteral("Prezzo_Acq"), prezzo);
    // Read before post(), so the value follows the edit buffer.
    QCOMPARE(s.asFloat(QStringLiteral("Valore")), valore);
}

// Mode S reads the ricerca text and M reads ckdescrizione. The searched columns are joined with
// nothing between them, so Codice "800123" and Descrizione "45 BAROLO" together contain "12345".
// Only A to Z are folded, so "PERLÈ" misses "Perlè", and numeric columns such as a stock of 24 are
// not searched. The set lists cards by Descrizione, so the expected lists follow that order.
void CellarRulesTest::search_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    const QStringList all{"45 BAROLO", "Amarone",  "Chianti",        "Franciacorta",
                          "Lambrusco", "Prosecco", "Soave Classico", "Verdicchio"};
    QTest::newRow("small letters find capitals") << "S"
                                                 << "barolo" << QStringList{"45 BAROLO"};
    QTest::newRow("notes with an initial capital") << "M"
                                                   << "pesce" << QStringList{"Soave Classico"};
    QTest::newRow("accented letters are not folded") << "S"
                                                     << "PERLÈ" << QStringList{};
    QTest::newRow("accented letters match as typed") << "S"
                                                     << "perlè" << QStringList{"Verdicchio"};
    QTest::newRow("across two columns") << "M"
                                        << "12345" << QStringList{"45 BAROLO"};
    QTest::newRow("numbers are not searched") << "S"
                                              << "24" << QStringList{};
    QTest::newRow("a vintage is text") << "S"
                                       << "2022" << QStringList{"Lambrusco", "Prosecco"};
    // Our own bottle tags name the card by its ID (the cards are numbered in the order above).
    QTest::newRow("scanned tag chooses its card alone") << "M"
                                                        << "SRV:3" << QStringList{"Chianti"};
    QTest::newRow("tag in the card window, as typed") << "S"
                                                      << " srv:8 " << QStringList{"Amarone"};
    QTest::newRow("tag of digits another card holds") << "M"
                                                      << "SRV:45" << QStringList{};
    QTest::newRow("tag of no card") << "S"
                                    << "SRV:0" << QStringList{};
    QTest::newRow("almost a tag is searched as text") << "M"
                                                      << "SRV:3a" << QStringList{};
    QTest::newRow("empty text lets all through") << "M"
                                                 << "" << all;
    QTest::newRow("blank mode lets all through") << " "
                                                 << "barolo" << all;
}

void CellarRulesTest::search()
{
    QFETCH(QString, mode);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    // Only the first character sets the mode, so the blank row passes a space; its text goes to
    // ricerca.
    m_data->setFilterMode(mode.at(0));
    (mode == QLatin1String("M") ? m_ckdescrizione : m_ricerca) = text;
    m_data->Schede().setFiltered(true);
    QCOMPARE(passing(), found);
}

// The filter reads the text when the set is read. Changing m_ricerca alone leaves the empty result
// until first() reads again, and then "vini sud" finds that supplier's four cards.
void CellarRulesTest::searchUsesTheTextAtReadingTime()
{
    m_data->setFilterMode(QLatin1Char('S'));
    m_ricerca = QStringLiteral("zzz");
    m_data->Schede().setFiltered(true);
    QCOMPARE(passing(), QStringList());
    m_ricerca = QStringLiteral("vini sud");
    QCOMPARE(passing(), QStringList()); // typing alone does not read again
    m_data->Schede().first();
    QCOMPARE(passing().size(), 4);
    // A card stored while the search is on is searched with its new text.
    m_ricerca = QStringLiteral("MAGNUM");
    DataSet& s = m_data->Schede();
    s.edit();
    s.setValue(QStringLiteral("Capacita"), QStringLiteral("Magnum"));
    s.post();
    s.first();
    QCOMPARE(passing().size(), 1);
}

void CellarRulesTest::onePassSearchAgreesWithEachCard()
{
    // Many cards of few letters, with texts long and short, so that hits fall everywhere: at a card's
    // first and last byte, across two columns, and across the blocks the scan reads at a time.
    QRandomGenerator g(20261217);
    // The expected result is computed apart from the filter: each row's searched columns are
    // joined, folded with foldAsciiUpper and tested with QByteArray::contains.
    const QStringList columns = CellarRules::searchedColumnNames();
    auto randomText = [&g](int most) {
        // Few letters, both cases and a space make hits frequent and case folding matter; sizeof −
        // 1 leaves out the terminating null.
        static const char letters[] = "abAB c";
        QString t;
        // Lengths run from 0 to most inclusive, so empty texts occur.
        const int n = int(g.bounded(most + 1));
        for (int i = 0; i < n; ++i)
            t += QLatin1Char(letters[g.bounded(int(sizeof letters) - 1)]);
        return t;
    };
    Database& db = m_data->DB();
    db.transaction();
    for (int card = 0; card < 400; ++card)
        db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Produttore, Note, Degustazione) "
                               "VALUES (?, ?, ?, ?)"),
                {randomText(40), randomText(3), g.bounded(4) ? QVariant(randomText(70)) : QVariant(),
                 randomText(12)});
    db.commit();
    DataSet& s = m_data->Schede();
    // Reopened so that the 400 new cards are in the set; the keys are only counted, so their order
    // need not match the filtered rows.
    s.close();
    s.open();
    QList<QByteArray> keys;
    for (int i = 0; i < s.recordCount(); ++i) {
        QString joined;
        for (const QString& c : columns)
            joined += s.rowAt(i).asString(c);
        keys << CellarRules::foldAsciiUpper(joined);
    }
    m_data->setFilterMode(QLatin1Char('M'));
    s.setFiltered(true);
    for (int round = 0; round < 60; ++round) {
        // Every few rounds the text grows, so that only the previous hits are looked at again.
        m_ckdescrizione = round % 3 ? m_ckdescrizione + randomText(1) : randomText(4);
        s.first();
        const QByteArray needle = CellarRules::foldAsciiUpper(m_ckdescrizione);
        int expected = 0;
        for (const QByteArray& key : keys)
            expected += key.contains(needle) ? 1 : 0;
        // The filtered count equals the count found by brute force, and each row that passes is
        // checked to contain the text.
        QCOMPARE(s.recordCount(), expected);
        for (int i = 0; i < s.recordCount(); ++i) {
            QString joined;
            for (const QString& c : columns)
                joined += s.rowAt(i).asString(c);
            QVERIFY2(CellarRules::foldAsciiUpper(joined).contains(needle), qPrintable(m_ckdescrizione));
        }
    }
}

void CellarRulesTest::typingNarrowsAndWidensTheSearch_data()
{
    // Each step types a text and reads the table again; a text that extends the previous one looks
    // only at the previous hits, any other text at every card.
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("found");
    // "o", "ro", "ros" each extend the text before, so each step narrows the previous hits.
    QTest::newRow("extending") << QStringList{"o", "ro", "ros"}
                               << QStringList{"45 BAROLO", "Amarone", "Chianti", "Lambrusco", "Prosecco"};
    // "ro" does not extend "ros", so every card is looked at again and Soave Classico comes back.
    QTest::newRow("a letter taken back")
        << QStringList{"ros", "ro"}
        << QStringList{"45 BAROLO", "Amarone", "Chianti", "Lambrusco", "Prosecco", "Soave Classico"};
    QTest::newRow("another text") << QStringList{"vini", "enoteca"}
                                  << QStringList{"45 BAROLO", "Amarone", "Franciacorta", "Soave Classico"};
    QTest::newRow("emptied and typed again")
        << QStringList{"bianchi", "", "bi"} << QStringList{"Prosecco", "Soave Classico", "Verdicchio"};
    QTest::newRow("text in the middle")
        << QStringList{"sud", "i sud"} << QStringList{"Chianti", "Lambrusco", "Prosecco", "Verdicchio"};
}

void CellarRulesTest::typingNarrowsAndWidensTheSearch()
{
    QFETCH(QStringList, typed);
    QFETCH(QStringList, found);
    m_data->setFilterMode(QLatin1Char('M'));
    DataSet& s = m_data->Schede();
    s.setFiltered(true);
    for (const QString& text : typed) {
        m_ckdescrizione = text;
        s.first();
    }
    QCOMPARE(passing(), found);
    // A card stored meanwhile is looked at again with its new text, even while the text only grows.
    QVERIFY(s.locate(QStringLiteral("Descrizione"), found.first()));
    s.edit();
    s.setValue(QStringLiteral("Note"), typed.last() + QStringLiteral("zzq"));
    s.post();
    m_ckdescrizione = typed.last() + QStringLiteral("zz");
    s.first();
    QCOMPARE(passing(), QStringList{found.first()});
    m_ckdescrizione = QStringLiteral("zzq");
    s.first();
    QCOMPARE(passing(), QStringList{found.first()});
}

// Selection texts match with exact case, so "rossi" finds only Chianti's group, and an Incarta of
// false means no restriction. Without convuoti, only cards with Quantita above zero count: 6, 12,
// 3, 24 and 2 give 5, because Chianti's −1 drops out with the two zeros.
void CellarRulesTest::printSelection_data()
{
    QTest::addColumn<QString>("gruppo");
    QTest::addColumn<QString>("fornitore");
    QTest::addColumn<QString>("produttore");
    QTest::addColumn<QString>("tipologia");
    QTest::addColumn<bool>("incarta");
    QTest::addColumn<bool>("convuoti"); // cards without bottles too
    QTest::addColumn<int>("count");
    QTest::newRow("all") << ""
                         << ""
                         << ""
                         << "" << false << true << 8;
    QTest::newRow("group, exact case") << "Rossi"
                                       << ""
                                       << ""
                                       << "" << false << true << 3;
    QTest::newRow("group in small letters") << "rossi"
                                            << ""
                                            << ""
                                            << "" << false << true << 1;
    QTest::newRow("group and supplier") << "Rossi"
                                        << "Enoteca Po"
                                        << ""
                                        << "" << false << true << 2;
    QTest::newRow("producer") << ""
                              << ""
                              << "Bisol"
                              << "" << false << true << 1;
    QTest::newRow("type and wine list") << ""
                                        << ""
                                        << ""
                                        << "Rosso" << true << true << 3;
    QTest::newRow("wine list only") << ""
                                    << ""
                                    << ""
                                    << "" << true << true << 5;
    QTest::newRow("nothing matches") << "Bianchi"
                                     << ""
                                     << ""
                                     << "Rosso" << false << true << 0;
    QTest::newRow("wine list, bottles in the cellar only") << ""
                                                           << ""
                                                           << ""
                                                           << "" << true << false << 3;
    QTest::newRow("all, bottles in the cellar only") << ""
                                                     << ""
                                                     << ""
                                                     << "" << false << false << 5;
}

void CellarRulesTest::printSelection()
{
    QFETCH(QString, gruppo);
    QFETCH(QString, fornitore);
    QFETCH(QString, produttore);
    QFETCH(QString, tipologia);
    QFETCH(bool, incarta);
    QFETCH(bool, convuoti);
    QFETCH(int, count);
    // init() leaves convuoti unset, so each row installs its own reader here.
    m_data->inputs().convuoti = [convuoti] { return convuoti; };
    m_gruppo = gruppo;
    m_fornitore = fornitore;
    m_produttore = produttore;
    m_tipologia = tipologia;
    m_incarta = incarta;
    m_data->setFilterMode(QLatin1Char('P'));
    m_data->Schede().setFiltered(true);
    QCOMPARE(m_data->Schede().recordCount(), count);
}

// Both bounds take whole days and include them; an invalid date leaves that side open. The undated
// row passes only when there is no lower bound: up to the day with two rows gives three dated rows
// plus the undated one, 4.
void CellarRulesTest::journalRange_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("extra"); // one more row, with a time of day
    QTest::newRow("no bounds") << QDate() << QDate() << 6 << QString();
    QTest::newRow("up to a day, inclusive") << QDate() << QDate(2026, 2, 1) << 4 << QString();
    QTest::newRow("from a day, inclusive") << QDate(2026, 2, 1) << QDate() << 4 << QString();
    QTest::newRow("one day") << QDate(2026, 2, 1) << QDate(2026, 2, 1) << 2 << QString();
    QTest::newRow("empty range") << QDate(2026, 4, 1) << QDate(2026, 5, 1) << 0 << QString();
    QTest::newRow("the day whose midnight is skipped")
        << QDate(2026, 9, 6) << QDate(2026, 9, 6) << 1 << QString();
    QTest::newRow("from the day before the gap") << QDate(2026, 9, 5) << QDate() << 1 << QString();
    QTest::newRow("up to the day before the gap") << QDate(2026, 3, 1) << QDate(2026, 9, 5) << 1 << QString();
    // Converted cellars keep times of day: a row belongs to its whole day, the last one included.
    QTest::newRow("a time on the last day")
        << QDate(2026, 3, 1) << QDate(2026, 3, 15) << 2 << "2026-03-15T18:45:00";
    QTest::newRow("a time on the only day")
        << QDate(2026, 3, 15) << QDate(2026, 3, 15) << 2 << "2026-03-15T00:00:01";
    QTest::newRow("a time on the day after")
        << QDate(2026, 3, 1) << QDate(2026, 3, 15) << 1 << "2026-03-16T00:00:01";
    QTest::newRow("a time on the day before") << QDate(2026, 3, 15) << QDate() << 2 << "2026-03-14T23:59:59";
}

void CellarRulesTest::journalRange()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, count);
    QFETCH(QString, extra);
    if (!extra.isEmpty()) {
        m_data->DB().exec(QStringLiteral("INSERT INTO Giornale (Causale, Data) VALUES ('C', ?)"), {extra});
        // Closed and reopened so that the journal set reads the extra row.
        m_data->giornale().close();
        m_data->giornale().open();
    }
    m_dadata = from;
    m_adata = to;
    m_data->giornale().setFiltered(true);
    QCOMPARE(m_data->giornale().recordCount(), count);
}

// A stored midnight on the skipped day must read back as that date at 00:00 and display as
// day/month/year in the Italian locale. Posting it back must write exactly the stored text.
void CellarRulesTest::daysIgnoreTheTimeZone()
{
    DataSet& journal = m_data->giornale();
    QVERIFY(journal.locate(QStringLiteral("Data"), QDate(2026, 9, 6)));
    const QDateTime when = journal.asDateTime(QStringLiteral("Data"));
    QVERIFY(when.isValid());
    QCOMPARE(when.date(), QDate(2026, 9, 6));
    QCOMPARE(when.time(), QTime(0, 0));
    const FieldDef& data = journal.fields().at(journal.fields().indexOf(QStringLiteral("Data")));
    QCOMPARE(DisplayFormat::display(journal.value(QStringLiteral("Data")), int(data.kind), data.displayFormat,
                                    QLocale(QLocale::Italian, QLocale::Italy)),
             QStringLiteral("06/09/2026"));
    // Written back unchanged.
    journal.edit();
    journal.setValue(QStringLiteral("Data"), when);
    journal.post();
    QCOMPARE(journal.asString(QStringLiteral("Data")), QStringLiteral("2026-09-06T00:00:00"));
}

// A card with stock, positive or negative, is refused with a warning and no question. A card with
// none is asked about, and only a Yes deletes it. The padding in the expected texts comes with the
// keys; this translator keeps it.
void CellarRulesTest::deletionGuard_data()
{
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("stock refuses") << "Amarone" << true << "W:   Has stock   " << false;
    QTest::newRow("negative stock refuses") << "Chianti" << true << "W:   Has stock   " << false;
    QTest::newRow("no stock, answered No") << "Lambrusco" << false << "Q:   [CONFERMA_CANCELLA]    " << false;
    QTest::newRow("no stock, answered Yes") << "Lambrusco" << true << "Q:   [CONFERMA_CANCELLA]    " << true;
}

void CellarRulesTest::deletionGuard()
{
    QFETCH(QString, card);
    QFETCH(bool, answer);
    QFETCH(QString, shown);
    QFETCH(bool, deleted);
    m_msg.answer = answer;
    DataSet& s = m_data->Schede();
    QVERIFY(s.locate(QStringLiteral("Descrizione"), card));
    // A journal row naming the card is added first. It is still there in every row afterwards, so
    // deleting a card leaves its journal rows.
    m_data->DB().exec(QStringLiteral("INSERT INTO Giornale (Causale, Descrizione) VALUES ('C', ?)"), {card});
    s.remove();
    QCOMPARE(m_msg.shown, QStringList{shown});
    // Eight cards, seven after a deletion; when refused, the cursor stays on the same card.
    QCOMPARE(s.recordCount(), deleted ? 7 : 8);
    if (!deleted)
        QCOMPARE(s.asString(QStringLiteral("Descrizione")), card);
    QSqlQuery q =
        m_data->DB().exec(QStringLiteral("SELECT count(*) FROM Giornale WHERE Descrizione = ?"), {card});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

// Posting a card adds its values to the lists. "BIANCHI" equals "Bianchi" without regard to case
// and changes nothing, "Dolci" goes in at its sorted place, and the Regione list gains "Sicilia"
// from the same post.
void CellarRulesTest::storedCardExtendsTheLists()
{
    m_data->refillValueLists();
    ValueList& groups = m_data->valueList(CellarData::Gruppo);
    QCOMPARE(groups.items(), QStringList({"Bianchi", "Bollicine", "Rossi"}));
    DataSet& s = m_data->Schede();
    s.edit();
    s.setValue(QStringLiteral("Gruppo"), QStringLiteral("BIANCHI"));
    s.post();
    QCOMPARE(groups.items(), QStringList({"Bianchi", "Bollicine", "Rossi"}));
    s.edit();
    s.setValue(QStringLiteral("Gruppo"), QStringLiteral("Dolci"));
    s.setValue(QStringLiteral("Regione"), QStringLiteral("Sicilia"));
    s.post();
    QCOMPARE(groups.items(), QStringList({"Bianchi", "Bollicine", "Dolci", "Rossi"}));
    QVERIFY(m_data->valueList(CellarData::Regione).items().contains(QStringLiteral("Sicilia")));
}

// Lists change only through refillValueLists() and stored cards. The direct update leaves four
// types until the next refill.
void CellarRulesTest::listsRefillFromTheTable()
{
    m_data->refillValueLists();
    QCOMPARE(m_data->valueList(CellarData::Tipologia).items(),
             QStringList({"Bianco", "Frizzante", "Rosso", "Spumante"}));
    // A value no card uses any more stays until the next refill.
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Tipologia = 'Rosso' WHERE Tipologia = 'Frizzante'"));
    QCOMPARE(m_data->valueList(CellarData::Tipologia).items().size(), 4);
    m_data->refillValueLists();
    QCOMPARE(m_data->valueList(CellarData::Tipologia).items(), QStringList({"Bianco", "Rosso", "Spumante"}));
    // No card has a Regione, so the list holds a single empty item.
    QVERIFY(m_data->valueList(CellarData::Regione).items() == QStringList{QString()});
    // An older file holds empty texts beside missing ones: the list has one empty item, first.
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Regione = '' WHERE Quantita > 5"));
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Regione = 'Veneto' WHERE Quantita = 0"));
    m_data->refillValueLists();
    QCOMPARE(m_data->valueList(CellarData::Regione).items(),
             QStringList({QString(), QStringLiteral("Veneto")}));
}

// When no card holds a value for a column, the list offers the translated key's parts split on
// '|'. The parts are trimmed, empty ones dropped and sorted after the empty item, so "Red|White|
// Rosé |" gives Red, Rosé, White.
void CellarRulesTest::newCellarListsOfferStartingValues()
{
    m_data->setTranslator([](const QString& t) {
        if (t == QLatin1String("[LISTA_TIPOLOGIE_INIZIALI]"))
            return QStringLiteral("Red|White| Rosé |");
        if (t == QLatin1String("[LISTA_CONTENITORI_INIZIALI]"))
            return QStringLiteral("0.75 l|1.5 l");
        return t;
    });
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Tipologia = NULL, Capacita = ''"));
    m_data->refillValueLists();
    QCOMPARE(m_data->valueList(CellarData::Tipologia).items(), QStringList({QString(), "Red", "Rosé", "White"}));
    QCOMPARE(m_data->valueList(CellarData::Capacita).items(), QStringList({QString(), "0.75 l", "1.5 l"}));
    // Untranslated: nothing offered. Nothing offered is stored either.
    QCOMPARE(m_data->valueList(CellarData::Gruppo).items(), QStringList({"Bianchi", "Bollicine", "Rossi"}));
    // The offered values live in the list alone; no card has them written.
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT count(*) FROM Schede WHERE Tipologia IS NOT NULL"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    // Once a card holds a type of its own, the list holds the cards' values alone.
    m_data->DB().exec(QStringLiteral("UPDATE Schede SET Tipologia = 'Passito' WHERE Quantita = 0"));
    m_data->refillValueLists();
    QCOMPARE(m_data->valueList(CellarData::Tipologia).items(), QStringList({QString(), "Passito"}));
}

// popola_lista throws for a column text that carries more than a name and for a table outside the
// cellar. Names match without regard to case, as "SCHEDE" and "FORNITORE" show. The list is filled
// from the arguments, not from its own table and column.
void CellarRulesTest::listQueryTakesOnlyCellarColumns()
{
    ValueList list(QStringLiteral("schede"), QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(
        DataSetError,
        m_data->rules().popola_lista(QStringLiteral("schede"),
                                     QStringLiteral("gruppo FROM schede; DROP TABLE schede; --"), list));
    QVERIFY_THROWS_EXCEPTION(DataSetError, m_data->rules().popola_lista(QStringLiteral("sqlite_master"),
                                                                        QStringLiteral("name"), list));
    m_data->rules().popola_lista(QStringLiteral("SCHEDE"), QStringLiteral("FORNITORE"), list);
    QCOMPARE(list.items(), QStringList({"Enoteca Po", "Vini Sud"}));
}

void CellarRulesTest::listsFoldEveryLetter()
{
    // The refill and the upkeep after a stored card use one rule: every letter folded, accents too.
    Database& db = m_data->DB();
    db.exec(QStringLiteral("UPDATE Schede SET Zona = 'Città' WHERE Descrizione = 'Chianti'"));
    db.exec(QStringLiteral("UPDATE Schede SET Zona = 'CITTÀ' WHERE Descrizione = 'Amarone'"));
    db.exec(QStringLiteral("UPDATE Schede SET Zona = 'città' WHERE Descrizione = 'Prosecco'"));
    m_data->refillValueLists();
    ValueList& zones = m_data->valueList(CellarData::Zona);
    QCOMPARE(zones.items().size(), 2); // the empty zone and one spelling of Città
    QVERIFY(zones.items().contains(QString()));
    DataSet& s = m_data->Schede();
    s.edit();
    // "CiTTà" folds to the same text as the listed spelling, so the post adds nothing.
    s.setValue(QStringLiteral("Zona"), QStringLiteral("CiTTà"));
    s.post();
    QCOMPARE(zones.items().size(), 2);
}

void CellarRulesTest::missingListColumnFails()
{
    // A column missing from the file is an error, never a list holding the column's own name.
    m_data->disconnect();
    {
        Database db;
        db.setFileName(m_dir->filePath(QStringLiteral("sorvena.mdb")));
        db.open();
        db.exec(QStringLiteral("ALTER TABLE Schede DROP COLUMN Gruppo"));
    }
    m_data->connectTo(m_dir->filePath(QStringLiteral("sorvena.mdb")));
    ValueList& groups = m_data->valueList(CellarData::Gruppo);
    QVERIFY_THROWS_EXCEPTION(DataSetError, m_data->rules().popola_lista(QStringLiteral("schede"),
                                                                        QStringLiteral("gruppo"), groups));
    // The failing fill leaves no item naming the column, and opening the card set fails as well.
    QVERIFY(!groups.items().contains(QStringLiteral("Gruppo")));
    QVERIFY_THROWS_EXCEPTION(DataSetError, m_data->Schede().open());
}

QTEST_GUILESS_MAIN(CellarRulesTest)
#include "CellarRulesTest.moc"
