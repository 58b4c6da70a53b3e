#include "CellarData.h"
#include "CellarReportSources.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "Messenger.h"
#include "PrintCatalogue.h"
#include "PrintSelection.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportTemplate.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Answers the selection window's part from a script and records what the print asked of it.
class ScriptedSelection : public PrintSelection
{
public:
    Page shown = Page::Cards;
    QDate from, to;
    QStringList entries;
    int selected = -2;
    bool enabled = true;
    bool answer = true;
    int position = -1; // -1: the selected entry
    int execs = 0;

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
    int orderPosition() const override { return position >= 0 ? position : selected + 1; }
    bool execSelection() override
    {
        ++execs;
        return answer;
    }
};

class RecordingMessenger : public Messenger
{
public:
    void warning(const QString& text) override { warnings << text; }
    bool question(const QString&) override { return false; }
    QStringList warnings;
};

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
    QString m_percorso;
    std::unique_ptr<CellarData> m_data;
    RecordingMessenger m_messages;
    ScriptedSelection m_sel;
    QStringList m_printed; // texts of the prepared pages, one entry per preview
    bool m_filterDuringPreview = false;
    bool m_journalFilterDuringPreview = false;

    void writeTemplate(const QString& name, const QString& set, const QString& field, const QString& sum)
    {
        QFile f(m_percorso + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString::fromLatin1(kListTemplate).arg(set, field, sum).toUtf8());
    }

    PrintCatalogue::Preview preview()
    {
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

    void expectReset()
    {
        QVERIFY(!m_data->Schede().isFiltered());
        QVERIFY(!m_data->giornale().isFiltered());
        QCOMPARE(m_data->filterMode(), QLatin1Char(' '));
    }

private Q_SLOTS:
    void initTestCase()
    {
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
        const char* days[] = {"2024-03-10T00:00:00", "2024-01-05T00:00:00", "2024-02-01T00:00:00"};
        for (int i = 0; i < 3; ++i)
            db.exec(QStringLiteral("INSERT INTO Giornale (Causale, Data, Descrizione, Quantita) VALUES ('C', ?, ?, ?)"),
                    {QString::fromLatin1(days[i]), QStringLiteral("row%1").arg(i + 1), i + 1});
        // Rows beside the delivered ones: a template that is missing, a broken order, a broken template.
        db.exec(QStringLiteral("INSERT INTO Stampe (Stampa, Ordine, Tracciato, Ordinamento, Selezione) VALUES "
                               "('missing', 10, 'nothere', '*', 'C'), ('bad order', 11, 'cards', 'x', 'C'), "
                               "('bad data', 12, 'broken.FRF', '*', 'C'), ('by group', 13, 'cards', '2', 'C'), "
                               "('journal', 14, 'journal', 'G', 'G'), ('cards', 15, 'cards', '*', 'C')"));
        db.close();
        writeTemplate(QStringLiteral("cards.frf"), QStringLiteral("MainForm.Schede"),
                      QStringLiteral("MainForm.Schede.\"Descrizione\""), QStringLiteral("MainForm.Schede.\"Quantita\""));
        writeTemplate(QStringLiteral("journal.frf"), QStringLiteral("MainForm.giornale"),
                      QStringLiteral("MainForm.giornale.\"Descrizione\""),
                      QStringLiteral("MainForm.giornale.\"Quantita\""));
        writeTemplate(QStringLiteral("broken.FRF"), QStringLiteral("MainForm.Nothing"),
                      QStringLiteral("MainForm.Schede.\"Descrizione\""), QStringLiteral("1"));

        m_data = std::make_unique<CellarData>();
        m_data->setMessenger(&m_messages);
        m_data->setTranslator([](const QString& t) { return t == QLatin1String("[ORD_GRUPPO]") ? QStringLiteral("By group") : t; });
        m_data->connectTo(m_percorso + CellarSchema::fileName());
        m_data->openTables();
        FilterInputs& in = m_data->inputs();
        in.selGruppo = in.selproduttore = in.selfornitore = in.seltipologia = [] { return QString(); };
        in.incarta = [] { return false; };
        in.dadata = [this] { return m_sel.from; };
        in.adata = [this] { return m_sel.to; };
    }

    void init()
    {
        m_sel = ScriptedSelection();
        m_printed.clear();
        m_messages.warnings.clear();
        m_data->Schede().setSortTerms({CellarData::defaultCardOrder()});
    }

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
        QCOMPARE(m_sel.entries.size(), 9);
        QCOMPARE(m_sel.entries.at(1), QStringLiteral("By group")); // translated
        QCOMPARE(m_sel.selected, 1);
        QVERIFY(!m_sel.enabled);
        QCOMPARE(m_printed, QStringList({"Arneis|Soave|Barolo|12"}));
        QVERIFY(m_filterDuringPreview);
        expectReset();
        // The order stays on the card table after the print.
        QCOMPARE(m_data->Schede().sortTerms().first(), QStringLiteral("[Gruppo]"));
        QVERIFY(!m_data->stampe().isOpen() && !m_data->indici().isOpen());
        QCOMPARE(prints.report().title, QStringLiteral("[T]"));
    }

    void userOrderAndUnmatchedText()
    {
        PrintCatalogue prints(*m_data);
        m_sel.position = 0; // the typed order text matches no entry: the current order stays
        prints.StampeClick(idOf(QStringLiteral("cards")), m_percorso, m_sel, preview());
        QVERIFY(m_sel.enabled);
        QCOMPARE(m_sel.selected, 0);
        QCOMPARE(m_printed, QStringList({"Arneis|Barolo|Soave|12"}));
        QCOMPARE(m_data->Schede().sortTerms(), QStringList({CellarData::defaultCardOrder()}));
    }

    void journalProposesItsFirstAndLastDay()
    {
        PrintCatalogue prints(*m_data);
        m_sel.shown = PrintSelection::Page::Cards;
        prints.StampeClick(idOf(QStringLiteral("journal")), m_percorso, m_sel, preview());
        QCOMPARE(m_sel.shown, PrintSelection::Page::Journal);
        // Stored order, not date order: the first row is 10 March, the last 1 February.
        QCOMPARE(m_sel.from, QDate(2024, 3, 10));
        QCOMPARE(m_sel.to, QDate(2024, 2, 1));
        QVERIFY(!m_sel.enabled);
        QVERIFY(m_journalFilterDuringPreview);
        QCOMPARE(m_printed, QStringList({"0"})); // an empty range: no rows
        expectReset();

        m_sel.from = QDate(2024, 1, 5); // both bounds include their day
        m_sel.to = QDate(2024, 2, 1);
        prints.print(m_percorso + QStringLiteral("journal"), true, 0, preview());
        QCOMPARE(m_printed.last(), QStringLiteral("row2|row3|5"));
    }

    void cancelPrintsNothing()
    {
        PrintCatalogue prints(*m_data);
        m_sel.answer = false;
        prints.StampeClick(idOf(QStringLiteral("cards")), m_percorso, m_sel, preview());
        QCOMPARE(m_sel.execs, 1);
        QVERIFY(m_printed.isEmpty());
        QVERIFY(prints.report().isEmpty());
        QVERIFY(!m_data->stampe().isOpen());
        expectReset();
    }

    void failures_data()
    {
        QTest::addColumn<QString>("stampa");
        QTest::addColumn<int>("execs");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing template") << "missing" << 1 << "nothere.frf does not exist";
        QTest::newRow("bad order") << "bad order" << 0 << "\"bad order\"";
    }
    void failures()
    {
        QFETCH(QString, stampa);
        QFETCH(int, execs);
        QFETCH(QString, message);
        PrintCatalogue prints(*m_data);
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
        QCOMPARE(m_data->Schede().sortTerms(), QStringList({CellarData::defaultCardOrder()}));
        expectReset();
    }

    void preparingErrorIsShownAndFiltersReset()
    {
        PrintCatalogue prints(*m_data);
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
        const QString fallback = other.filePath(QStringLiteral("scheda.frf"));
        QFile f(fallback);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QString::fromLatin1(kListTemplate)
                    .arg(QString(), QStringLiteral("MainForm.Schede.\"Descrizione\""), QStringLiteral("1"))
                    .toUtf8());
        f.close();
        m_data->Schede().first();
        prints.printCardSheet(m_percorso, fallback, preview());
        QCOMPARE(m_printed, QStringList({"Arneis|1"})); // the current card, once
        QFile::copy(m_percorso + QStringLiteral("cards.frf"), m_percorso + QStringLiteral("scheda.frf"));
        prints.printCardSheet(m_percorso, fallback, preview());
        QCOMPARE(m_printed.last(), QStringLiteral("Arneis|Barolo|Soave|12"));
        QFile::remove(m_percorso + QStringLiteral("scheda.frf"));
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
        const Report sheet = ReportTemplate::read(QString::fromLatin1(kListTemplate)
                                                      .arg(QString(), QStringLiteral("MainForm.Schede.\"Descrizione\""),
                                                           QStringLiteral("MainForm.Schede.\"Valore\""))
                                                      .toUtf8(),
                                                  QStringLiteral("sheet.frf"));
        auto texts = [&] {
            QStringList out;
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
        QCOMPARE(texts(), QStringLiteral("Barolo Riserva|0"));
        schede.cancel();
        QCOMPARE(texts(), QStringLiteral("Barolo|0"));
    }
};

QTEST_MAIN(PrintCatalogueTest)
#include "PrintCatalogueTest.moc"
