/*
 * Runs PrintCatalogue against a real database built in a temporary folder. initTestCase creates
 * the schema, fills Schede, Giornale and Stampe, writes small report templates and wires the
 * data's FilterInputs to the scripted window's current choices and dates. Each test drives
 * StampeClick or print with ScriptedSelection answering the window's calls. The preview callback
 * records the text of every prepared page and the filter state while the pages are shown, and
 * expectReset checks the state a print must leave behind. init gives every test a fresh scripted
 * window, fresh records and the default Schede order.
 */
#include "CellarData.h"
#include "CellarReportSources.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "DisplayFormat.h"
#include "Messenger.h"
#include "PrintCatalogue.h"
#include "PrintSelection.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportTemplate.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

namespace {

// Answers the selection window's part from a script and records what the print asked of it.
class ScriptedSelection : public PrintSelection
{
public:
    // Page last asked for through showPage; page() reports it, and it starts at Cards.
    Page shown = Page::Cards;
    QDate from, to;
    QStringList entries;
    // -2 marks that selectOrder was never called; selectOrder stores -1 for any index outside
    // entries.
    int selected = -2;
    bool enabled = true;
    bool answer = true;
    int position = -1; // -1: the selected entry
    int execs = 0;
    Choices current;                       // what the window shows
    QList<Choices> proposed;               // what each print proposed, in turn
    std::function<void(Choices&)> user;    // what the user changes before confirming

    void showPage(Page p) override { shown = p; }
    Page page() const override { return shown; }
    void setDates(const QDate& f, const QDate& t) override
    {
        from = f;
        to = t;
    }
    void setOrderEntries(const QStringList& e) override { entries = e; }
    void selectOrder(int index) override { selected = index >= 0 && index < entries.size() ? index : -1; }
    void setOrderEnabled(bool e) override { enabled = e; }
    // Positions are one-based: entry 0 is position 1, and no selection (-1) gives 0, unless
    // position overrides both.
    int orderPosition() const override { return position >= 0 ? position : selected + 1; }
    void setChoices(const Choices& c) override { current = c; }
    Choices choices() const override
    {
        Choices c = current;
        // The order position travels inside Choices, so a print reads it together with the filter
        // choices.
        c.order = orderPosition();
        return c;
    }
    bool execSelection() override
    {
        ++execs;
        // What the print proposed is recorded before user changes it, so proposed shows the offer
        // while current keeps the edits the filter inputs read.
        proposed << current;
        if (user)
            user(current);
        // answer decides between confirm and cancel; the user callback runs either way, so
        // cancelled edits stay in current.
        return answer;
    }
};

class RecordingMessenger : public Messenger
{
public:
    void warning(const QString& text) override { warnings << text; }
    // Every question is answered no.
    bool question(const QString&) override { return false; }
    QStringList warnings;
};

// List template: the masterdata band prints %2 for each row of data set %1 and the summary prints
// SUM(%3), so three cards of 6, 2 and 4 bottles print their names and then 12.
const char* const kListTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="1" title="[T]">
 <page width="2100" height="2970" left="100" top="100" right="100" bottom="100">
  <band kind="masterdata" height="50" dataset="%1">
   <text x="0" y="0" width="1000" height="50">[%2]</text>
  </band>
  <band kind="summary" height="50">
   <text x="0" y="0" width="1000" height="50">[SUM(%3)]</text>
  </band>
 </page>
</report>
)";

} // namespace

class PrintCatalogueTest : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    // Working folder with a trailing slash; the database file and every template live under it.
    QString m_percorso;
    std::unique_ptr<CellarData> m_data;
    RecordingMessenger m_messages;
    ScriptedSelection m_sel;
    QStringList m_printed; // texts of the prepared pages, one entry per preview
    // Captured inside the preview callback, because by the time the print returns its filters have
    // been reset.
    bool m_filterDuringPreview = false;
    bool m_journalFilterDuringPreview = false;

    // Fills the three markers of kListTemplate and writes the result under m_percorso; a failed
    // QVERIFY returns from this helper only, not from the calling test.
    void writeTemplate(const QString& name, const QString& set, const QString& field, const QString& sum)
    {
        QFile f(m_percorso + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString::fromLatin1(kListTemplate).arg(set, field, sum).toUtf8());
    }

    PrintCatalogue::Preview preview()
    {
        // Joins the texts of all items on all pages with '|': "Arneis|Soave|Barolo|12" is three
        // rows and the summary, and a print with no rows gives just "0".
        return [this](const PreparedReport& r) {
            QStringList texts;
            for (const PreparedPage& p : r.pages)
                for (const PreparedItem& i : p.items)
                    texts << i.text;
            m_printed << texts.join(QLatin1Char('|'));
            m_filterDuringPreview = m_data->Schede().isFiltered() && m_data->filterMode() == QLatin1Char('P');
            m_journalFilterDuringPreview = m_data->giornale().isFiltered();
        };
    }

    // The state every print must leave, whether it succeeds, is cancelled or fails: neither set
    // filtered and a filter mode of a single space.
    void expectReset()
    {
        QVERIFY(!m_data->Schede().isFiltered());
        QVERIFY(!m_data->giornale().isFiltered());
        QCOMPARE(m_data->filterMode(), QLatin1Char(' '));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fixed default locale, so the texts the reports format do not depend on the machine
        // running the tests.
        QLocale::setDefault(QLocale::c());
        m_percorso = m_dir.path() + QLatin1Char('/');
        CellarSchema::createDatabase(m_percorso + CellarSchema::fileName());
        Database db;
        db.setFileName(m_percorso + CellarSchema::fileName());
        db.open();
        const struct
        {
            const char* d;
            const char* g;
            double q;
            int incarta;
        } cards[] = {{"Barolo", "Rossi", 6, 1}, {"Arneis", "Bianchi", 2, 0}, {"Soave", "Bianchi", 4, 1}};
        for (const auto& c : cards)
            db.exec(QStringLiteral("INSERT INTO Schede (Descrizione, Gruppo, Quantita, Incarta) VALUES (?, ?, ?, ?)"),
                    {QString::fromLatin1(c.d), QString::fromLatin1(c.g), c.q, c.incarta});
        // The days are stored out of date order, so the journal test can tell stored order from
        // date order.
        const char* days[] = {"2024-03-10T00:00:00", "2024-01-05T00:00:00", "2024-02-01T00:00:00"};
        for (int i = 0; i < 3; ++i)
            db.exec(QStringLiteral("INSERT INTO Giornale (Causale, Data, Descrizione, Quantita) VALUES ('C', ?, ?, ?)"),
                    {QString::fromLatin1(days[i]), QStringLiteral("row%1").arg(i + 1), i + 1});
        // Rows beside the delivered ones: a template that is missing, a broken order, a broken template.
        db.exec(QStringLiteral("INSERT INTO Stampe (Stampa, Ordine, Tracciato, Ordinamento, Selezione) VALUES "
                               "('missing', 10, 'nothere', '*', 'C'), ('bad order', 11, 'cards', 'x', 'C'), "
                               "('bad data', 12, 'broken.FRF', '*', 'C'), ('by group', 13, 'cards', '2', 'C'), "
                               "('journal', 14, 'journal', 'G', 'G'), ('cards', 15, 'cards', '*', 'C'), "
                               "('wine list', 16, 'CartaVini.frf', '1', 'C')"));
        db.close();
        writeTemplate(QStringLiteral("cards.frf"), QStringLiteral("MainForm.Schede"),
                      QStringLiteral("MainForm.Schede.\"Descrizione\""), QStringLiteral("MainForm.Schede.\"Quantita\""));
        writeTemplate(QStringLiteral("CartaVini.frf"), QStringLiteral("MainForm.Schede"),
                      QStringLiteral("MainForm.Schede.\"Descrizione\""), QStringLiteral("MainForm.Schede.\"Quantita\""));
        writeTemplate(QStringLiteral("journal.frf"), QStringLiteral("MainForm.giornale"),
                      QStringLiteral("MainForm.giornale.\"Descrizione\""),
                      QStringLiteral("MainForm.giornale.\"Quantita\""));
        // broken.FRF points its band at MainForm.Nothing, a data set the sources do not have, so
        // preparing it fails. It is found under the name the Stampe row gives, whereas 'nothere'
        // is looked for as nothere.frf.
        writeTemplate(QStringLiteral("broken.FRF"), QStringLiteral("MainForm.Nothing"),
                      QStringLiteral("MainForm.Schede.\"Descrizione\""), QStringLiteral("1"));

        m_data = std::make_unique<CellarData>();
        m_data->setMessenger(&m_messages);
        // Only [ORD_GRUPPO] is translated, so the test can see that the order entries pass through
        // the translator.
        m_data->setTranslator([](const QString& t) { return t == QLatin1String("[ORD_GRUPPO]") ? QStringLiteral("By group") : t; });
        m_data->connectTo(m_percorso + CellarSchema::fileName());
        m_data->openTables();
        FilterInputs& in = m_data->inputs();
        // The filters read the scripted window, so whatever a user callback puts into current is
        // what the print filters on.
        in.selGruppo = [this] { return m_sel.current.gruppo; };
        in.selproduttore = [this] { return m_sel.current.produttore; };
        in.selfornitore = [this] { return m_sel.current.fornitore; };
        in.seltipologia = [this] { return m_sel.current.tipologia; };
        in.incarta = [this] { return m_sel.current.soloCarta; };
        in.convuoti = [this] { return m_sel.current.conVuoti; };
        in.dadata = [this] { return m_sel.from; };
        in.adata = [this] { return m_sel.to; };
    }

    void init()
    {
        // The input lambdas capture this, not m_sel's old value, so they go on reading the fresh
        // window after this assignment.
        m_sel = ScriptedSelection();
        m_printed.clear();
        m_messages.warnings.clear();
        // A fixed-order print leaves its order on Schede, so each test starts again from the
        // default order.
        m_data->Schede().setSortTerms({CellarData::defaultCardOrder()});
    }

    // Returns -1 when no Stampe row has that name; stampe is closed again because the tests check
    // that a print leaves it closed.
    int idOf(const QString& stampa)
    {
        DataSet& stampe = m_data->stampe();
        stampe.close();
        stampe.open();
        if (!stampe.locate(QStringLiteral("Stampa"), stampa))
            return -1;
        const int id = int(stampe.asInteger(QStringLiteral("ID")));
        stampe.close();
        return id;
    }

    void fixedOrderPrintsInThatOrder()
    {
        PrintCatalogue prints(*m_data);
        prints.StampeClick(idOf(QStringLiteral("by group")), m_percorso, m_sel, preview());
        QCOMPARE(m_sel.shown, PrintSelection::Page::Cards);
        QVERIFY(!m_sel.from.isValid() && !m_sel.to.isValid());
        // The order list always gets every order entry, even when the print's order is fixed.
        QCOMPARE(m_sel.entries.size(), 9);
        QCOMPARE(m_sel.entries.at(1), QStringLiteral("By group")); // translated
        // The row's Ordinamento '2' selects entry 1, and because that order is fixed the box is
        // disabled.
        QCOMPARE(m_sel.selected, 1);
        QVERIFY(!m_sel.enabled);
        // Group Bianchi (Arneis, Soave) comes before Rossi (Barolo), and the summary is 2 + 4 + 6
        // = 12.
        QCOMPARE(m_printed, QStringList({"Arneis|Soave|Barolo|12"}));
        QVERIFY(m_filterDuringPreview);
        expectReset();
        // The order stays on the card table after the print.
        QCOMPARE(m_data->Schede().sortTerms().first(), QStringLiteral("[Gruppo]"));
        // Neither stampe nor indici is left open once the print is over.
        QVERIFY(!m_data->stampe().isOpen() && !m_data->indici().isOpen());
        QCOMPARE(prints.report().title, QStringLiteral("[T]"));
    }

    void userOrderAndUnmatchedText()
    {
        PrintCatalogue prints(*m_data);
        m_sel.position = 0; // the typed order text matches no entry: the current order stays
        prints.StampeClick(idOf(QStringLiteral("cards")), m_percorso, m_sel, preview());
        QVERIFY(m_sel.enabled);
        // '*' selects entry 0 and keeps the box enabled; with no matching text the rows come out
        // in the default order, not their stored order.
        QCOMPARE(m_sel.selected, 0);
        QCOMPARE(m_printed, QStringList({"Arneis|Barolo|Soave|12"}));
        QCOMPARE(m_data->Schede().sortTerms(), QStringList({CellarData::defaultCardOrder()}));
    }

    // The card and movement windows follow the card set's cursor: a print that walked the cursor over
    // every card had each window show each card on the way, which cost the print through the program
    // eight times the print itself. The walk reads the rows by position: a print of every card places
    // the cursor as often as a print of none, and prints the same rows as before.
    void printWalksWithoutMovingTheCursor()
    {
        DataSet& schede = m_data->Schede();
        int moves = 0;
        // Counts each change of the Schede cursor during each of the two prints.
        const QMetaObject::Connection c = connect(&schede, &DataSet::currentChanged, this, [&moves] { ++moves; });
        PrintCatalogue prints(*m_data);
        m_sel.current.gruppo = QStringLiteral("no such group");
        // A group that matches nothing prints no rows, which gives the count of cursor moves that
        // a print of nothing costs.
        prints.print(m_percorso + QStringLiteral("cards"), false, 0, preview());
        const int movesForNone = moves;
        moves = 0;
        m_sel.current.gruppo.clear();
        prints.print(m_percorso + QStringLiteral("cards"), false, 0, preview());
        disconnect(c);
        QCOMPARE(m_printed, QStringList({"0", "Arneis|Barolo|Soave|12"}));
        // Equal counts mean walking all three rows moves the cursor no more often than walking
        // none.
        QCOMPARE(moves, movesForNone);
    }

    void journalProposesItsFirstAndLastDay()
    {
        PrintCatalogue prints(*m_data);
        // The page starts at Cards, so the switch to Journal can only come from the row's
        // Selezione 'G'.
        m_sel.shown = PrintSelection::Page::Cards;
        prints.StampeClick(idOf(QStringLiteral("journal")), m_percorso, m_sel, preview());
        QCOMPARE(m_sel.shown, PrintSelection::Page::Journal);
        // Stored order, not date order: the first row is 10 March, the last 1 February.
        QCOMPARE(m_sel.from, QDate(2024, 3, 10));
        QCOMPARE(m_sel.to, QDate(2024, 2, 1));
        QVERIFY(!m_sel.enabled);
        QVERIFY(m_journalFilterDuringPreview);
        // The proposed first day falls after the last, so no row lies between them and only the
        // summary's 0 prints.
        QCOMPARE(m_printed, QStringList({"0"})); // an empty range: no rows
        expectReset();

        m_sel.from = QDate(2024, 1, 5); // both bounds include their day
        m_sel.to = QDate(2024, 2, 1);
        prints.print(m_percorso + QStringLiteral("journal"), true, 0, preview());
        // Only row2 and row3 fall inside the range: their quantities 2 + 3 give 5, and row1 stays
        // out.
        QCOMPARE(m_printed.last(), QStringLiteral("row2|row3|5"));
    }

    void eachPrintProposesItsOwnChoices()
    {
        PrintCatalogue prints(*m_data);
        const int cards = idOf(QStringLiteral("cards")), byGroup = idOf(QStringLiteral("by group"));
        // The wine list for the guests: only its wines, and of those only the ones in the cellar.
        m_data->DB().exec(QStringLiteral("INSERT INTO Schede (Descrizione, Gruppo, Quantita, Incarta) VALUES "
                                         "('Lugana', 'Bianchi', 0, 1)"));
        // Schede is reopened so that it reads the row just inserted.
        m_data->Schede().close();
        m_data->Schede().open();
        prints.StampeClick(idOf(QStringLiteral("wine list")), m_percorso, m_sel, preview());
        QVERIFY(m_sel.proposed.last().soloCarta && !m_sel.proposed.last().conVuoti);
        // soloCarta drops Arneis (Incarta 0), and without conVuoti Lugana (Quantita 0) drops too,
        // leaving 6 + 4 = 10.
        QCOMPARE(m_printed.last(), QStringLiteral("Barolo|Soave|10"));
        // The user may take the wines without bottles too, and the wine list remembers it.
        m_sel.user = [](PrintSelection::Choices& c) { c.conVuoti = true; };
        prints.StampeClick(idOf(QStringLiteral("wine list")), m_percorso, m_sel, preview());
        // Lugana is back, but it adds 0, so the sum stays 10.
        QCOMPARE(m_printed.last(), QStringLiteral("Barolo|Lugana|Soave|10"));
        m_sel.user = nullptr;

        // The next print starts from its own defaults, not from the wine list's "only the wine list".
        prints.StampeClick(cards, m_percorso, m_sel, preview());
        // cards proposes its own defaults, soloCarta off and conVuoti on, so all four rows print,
        // 6 + 2 + 4 + 0 = 12.
        QVERIFY(!m_sel.proposed.last().soloCarta && m_sel.proposed.last().conVuoti);
        QCOMPARE(m_printed.last(), QStringLiteral("Arneis|Barolo|Lugana|Soave|12"));
        m_sel.user = [this](PrintSelection::Choices& c) {
            c.gruppo = QStringLiteral("Bianchi");
            m_sel.selected = 2; // by zone, then description
        };
        prints.StampeClick(cards, m_percorso, m_sel, preview());
        m_sel.user = nullptr;
        // Bianchi only: Arneis 2 + Lugana 0 + Soave 4 = 6, in the order chosen through selected =
        // 2.
        QCOMPARE(m_printed.last(), QStringLiteral("Arneis|Lugana|Soave|6"));
        prints.StampeClick(byGroup, m_percorso, m_sel, preview());
        // by group proposes its own empty group, not the Bianchi chosen for cards.
        QCOMPARE(m_sel.proposed.last().gruppo, QString());
        QCOMPARE(m_sel.selected, 1); // its fixed order, whatever the other print chose
        // Back to the first print: what was chosen for it, order included.
        prints.StampeClick(cards, m_percorso, m_sel, preview());
        QCOMPARE(m_sel.proposed.last().gruppo, QStringLiteral("Bianchi"));
        // cards gets back the order it was left with as well as its group.
        QCOMPARE(m_sel.selected, 2);
        // Cancelled choices are kept too: the user comes back to what was typed.
        m_sel.answer = false;
        m_sel.user = [](PrintSelection::Choices& c) { c.tipologia = QStringLiteral("Fermo"); };
        prints.StampeClick(byGroup, m_percorso, m_sel, preview());
        m_sel.answer = true;
        m_sel.user = nullptr;
        // The second click proposes what the cancelled one left behind.
        prints.StampeClick(byGroup, m_percorso, m_sel, preview());
        QCOMPARE(m_sel.proposed.last().tipologia, QStringLiteral("Fermo"));
        // Lugana is removed and Schede reopened, so the later tests see the three cards of
        // initTestCase again.
        m_data->DB().exec(QStringLiteral("DELETE FROM Schede WHERE Descrizione = 'Lugana'"));
        m_data->Schede().close();
        m_data->Schede().open();
    }

    void firstPageStatesTheSelection_data()
    {
        // stated is the expected text at the head of the first page; an empty text means the title
        // band's printif hides it and the page prints nothing.
        QTest::addColumn<bool>("journal");
        QTest::addColumn<QString>("gruppo");
        QTest::addColumn<bool>("soloCarta");
        QTest::addColumn<bool>("conVuoti");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("stated");
        // The defaults (no text filters, soloCarta off, conVuoti on) state nothing at all.
        QTest::newRow("every card") << false << QString() << false << true << QDate() << QDate() << QString();
        QTest::newRow("group and wine list") << false << "Rossi" << true << true << QDate() << QDate()
                                             << "<REP_SELEZIONE> <GRUPPO>: Rossi · <SOLO_CARTA>";
        QTest::newRow("with bottles only") << false << QString() << false << false << QDate() << QDate()
                                           << "<REP_SELEZIONE> <REP_SENZA_VUOTI>";
        QTest::newRow("journal range") << true << QString() << false << true << QDate(2024, 1, 5)
                                       << QDate(2024, 2, 1) << "<REP_SELEZIONE> <DA_DATA> %1 · <A_DATA> %2";
        QTest::newRow("journal up to a day") << true << QString() << false << true << QDate() << QDate(2024, 2, 1)
                                             << "<REP_SELEZIONE> <A_DATA> %2";
        // A journal print states only its range: gruppo, soloCarta and conVuoti are ignored there,
        // so with no days nothing is stated.
        QTest::newRow("whole journal") << true << "Rossi" << true << false << QDate() << QDate() << QString();
    }
    void firstPageStatesTheSelection()
    {
        QFETCH(bool, journal);
        QFETCH(QString, gruppo);
        QFETCH(bool, soloCarta);
        QFETCH(bool, conVuoti);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, stated);
        // Days in the short form of the language's country.
        for (const QDate& day : {from, to})
            if (day.isValid())
                stated = stated.arg(QLocale().toString(day, DisplayFormat::shortDateFormat()));
        m_sel.current.gruppo = gruppo;
        m_sel.current.soloCarta = soloCarta;
        m_sel.current.conVuoti = conVuoti;
        m_sel.from = from;
        m_sel.to = to;
        // Bracketed keys become <KEY>, but field references (with a dot) and calls (with a
        // parenthesis) are left alone, so the report's expressions still evaluate.
        m_data->setTranslator([](const QString& t) {
            return t.startsWith(QLatin1Char('[')) && !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('('))
                       ? QStringLiteral("<%1>").arg(t.mid(1, t.size() - 2))
                       : t;
        });
        QFile f(m_percorso + QStringLiteral("stated.frf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The title band prints MainForm.Selezione."Testo" only when that text is not empty; the
        // masterdata band has no items, so nothing else appears on the page.
        f.write(QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<report format="1">
 <page width="2100" height="2970" left="100" top="100" right="100" bottom="100">
  <band kind="title" height="50" printif="MainForm.Selezione.&quot;Testo&quot; &lt;&gt; ''">
   <text x="0" y="0" width="1900" height="50">[MainForm.Selezione.&quot;Testo&quot;]</text>
  </band>
  <band kind="masterdata" height="50" dataset="MainForm.Schede"/>
 </page>
</report>
)"));
        f.close();
        PrintCatalogue prints(*m_data);
        // selectionText gives the same text the report later reads from Selezione.
        QCOMPARE(prints.selectionText(journal), stated);
        prints.print(f.fileName(), journal, 0, preview());
        // Puts back the translator of initTestCase, which the later tests rely on for "By group".
        m_data->setTranslator([](const QString& t) { return t == QLatin1String("[ORD_GRUPPO]") ? QStringLiteral("By group") : t; });
        QCOMPARE(m_printed.last(), stated);
    }

    void cancelPrintsNothing()
    {
        PrintCatalogue prints(*m_data);
        m_sel.answer = false;
        prints.StampeClick(idOf(QStringLiteral("cards")), m_percorso, m_sel, preview());
        // The window opens once; after the cancel nothing is prepared or shown, and report() stays
        // empty.
        QCOMPARE(m_sel.execs, 1);
        QVERIFY(m_printed.isEmpty());
        QVERIFY(prints.report().isEmpty());
        QVERIFY(!m_data->stampe().isOpen());
        expectReset();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("stampa");
        // How often the window opens before the error: a missing template fails after the window
        // (1), a bad order before it (0).
        QTest::addColumn<int>("execs");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing template") << "missing" << 1 << "nothere.frf does not exist";
        // The message names the Stampe row in quotes.
        QTest::newRow("bad order") << "bad order" << 0 << "\"bad order\"";
    }
    void failures()
    {
        QFETCH(QString, stampa);
        QFETCH(int, execs);
        QFETCH(QString, message);
        PrintCatalogue prints(*m_data);
        // The failure may come as either error type; both must carry the expected text.
        try {
            prints.StampeClick(idOf(stampa), m_percorso, m_sel, preview());
            QFAIL("no error");
        } catch (const ReportError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        } catch (const DataSetError& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QCOMPARE(m_sel.execs, execs);
        QVERIFY(m_printed.isEmpty());
        // A failed print leaves the Schede order as it was, as well as resetting the filters.
        QCOMPARE(m_data->Schede().sortTerms(), QStringList({CellarData::defaultCardOrder()}));
        expectReset();
    }

    void preparingErrorIsShownAndFiltersReset()
    {
        PrintCatalogue prints(*m_data);
        // A preparing error is not thrown; it reaches the messenger as exactly one warning naming
        // the unknown data set.
        prints.StampeClick(idOf(QStringLiteral("bad data")), m_percorso, m_sel, preview());
        QVERIFY(m_printed.isEmpty());
        QCOMPARE(m_messages.warnings.size(), 1);
        QVERIFY2(m_messages.warnings.first().contains("MainForm.Nothing"), qPrintable(m_messages.warnings.first()));
        expectReset();
    }

    void cardSheetPrefersTheWorkingFolder()
    {
        PrintCatalogue prints(*m_data);
        QTemporaryDir other;
        // The fallback template has an empty data set, so its masterdata band prints once for the
        // current card and the summary of 1 gives 1.
        const QString fallback = other.filePath(QStringLiteral("scheda.frf"));
        QFile f(fallback);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString::fromLatin1(kListTemplate)
                    .arg(QString(), QStringLiteral("MainForm.Schede.\"Descrizione\""), QStringLiteral("1"))
                    .toUtf8());
        f.close();
        // In the default order Arneis is the first card, the one the card sheet should print.
        m_data->Schede().first();
        prints.printCardSheet(m_percorso, fallback, preview());
        QCOMPARE(m_printed, QStringList({"Arneis|1"})); // the current card, once
        // A scheda.frf in the working folder wins over the fallback and prints every card with the
        // total 12.
        QFile::copy(m_percorso + QStringLiteral("cards.frf"), m_percorso + QStringLiteral("scheda.frf"));
        prints.printCardSheet(m_percorso, fallback, preview());
        QCOMPARE(m_printed.last(), QStringLiteral("Arneis|Barolo|Soave|12"));
        QFile::remove(m_percorso + QStringLiteral("scheda.frf"));
        // With neither file present, the error names scheda.frf.
        try {
            prints.printCardSheet(m_percorso, QString(), preview());
            QFAIL("no error");
        } catch (const ReportError& e) {
            QVERIFY(e.message().contains(QLatin1String("scheda.frf")));
        }
    }

    void longLivedSourcesFollowTheCurrentCard()
    {
        // The designer keeps its data sources from one preview to the next: each preview shows the card
        // the card table stands on then, with its values as they are then.
        CellarReportSources sources(*m_data);
        // The sheet has no data set, so it prints the current card's Descrizione and then
        // SUM(Valore), which prints as 0 for these cards.
        const Report sheet = ReportTemplate::read(QString::fromLatin1(kListTemplate)
                                                      .arg(QString(), QStringLiteral("MainForm.Schede.\"Descrizione\""),
                                                           QStringLiteral("MainForm.Schede.\"Valore\""))
                                                      .toUtf8(),
                                                  QStringLiteral("sheet.frf"));
        auto texts = [&] {
            QStringList out;
            // Each call builds a new engine but reads the same sources object, so only the cursor
            // and the values change between calls.
            for (const PreparedItem& i : ReportEngine(sheet, sources.sources()).prepare().pages.value(0).items)
                out << i.text;
            return out.join(QLatin1Char('|'));
        };
        DataSet& schede = m_data->Schede();
        schede.first();
        QCOMPARE(texts(), QStringLiteral("Arneis|0"));
        schede.next();
        QCOMPARE(texts(), QStringLiteral("Barolo|0"));
        schede.edit();
        schede.setValue(QStringLiteral("Descrizione"), QStringLiteral("Barolo Riserva"));
        // The pending edit shows before it is posted, and cancel brings the stored value back.
        QCOMPARE(texts(), QStringLiteral("Barolo Riserva|0"));
        schede.cancel();
        QCOMPARE(texts(), QStringLiteral("Barolo|0"));
    }
};

QTEST_MAIN(PrintCatalogueTest)
#include "PrintCatalogueTest.moc"
