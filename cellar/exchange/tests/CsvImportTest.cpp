/*
 * Exercises ImportSession, CsvExporter and sorvena-tool's import and export commands against a
 * real cellar. That cellar is a new cellar file, or a server database when TestCellar::onServer()
 * says so, and in both cases it is named after a file in a temporary folder, so logs and mapping
 * files land there. Data-driven tests cover format recognition and card matching. The others cover
 * stock movements, bad cells, round trips, a refused journal export, stopped exports and imports,
 * a card changed between preview and import, and the command line. Cards are seeded through
 * addCard and files through write, and results are read back as text through cell and checked
 * against the journal with stockOffJournal.
 */
#include "BuiltInFiles.h"
#include "CellarSchema.h"
#include "CsvCommands.h"
#include "CsvExporter.h"
#include "DataSetError.h"
#include "Database.h"
#include "ImportSession.h"
#include "ProgressSink.h"
#include "TestCellar.h"
#include "Translator.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sstream>

// Imports through the same session the window and sorvena-tool use, against a real cellar (a file, or
// a server database in the server run).
class CsvImportTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void formats_data();
    void formats();
    void matching_data();
    void matching();
    void stockChangesBecomeMovements();
    void scanHistoryNeverMovesStock();
    void badCellsKeepTheRowOut();
    void roundTripChangesNothing();
    void repeatedRowBecomesASecondCard();
    void journalExportIsRefused();
    void stoppedExportWritesNoFile_data();
    void stoppedExportWritesNoFile();
    void cardChangedSinceThePreviewStopsTheImport();
    void stoppedImportLeavesTheCellar();
    void toolPreviewsThenImports();

private:
    QString write(const QString& name, const QByteArray& bytes);
    void addCard(const QString& code, const QString& description, const QString& vintage,
                 const QString& producer, double stock);
    std::unique_ptr<ImportSession> plan(const QString& file, CsvFormat::Kind kind = CsvFormat::Kind::Auto,
                                        CardMatcher::By by = CardMatcher::By::Auto);
    // Every value the statement gives, each written as the file's engine writes it as text (a real
    // number with its decimals): the values of a row joined by between, the rows by "; ".
    QString cell(const QString& sql, const QVariantList& values = {},
                 const QString& between = QStringLiteral(" "));
    // The command line of sorvena-tool's CSV commands on this cellar.
    QStringList tool(const QStringList& args) const;
    // Every card whose stock differs from the sum of its journal rows, by code and description.
    QStringList stockOffJournal();

    std::unique_ptr<QTemporaryDir> m_dir; // the cellar's folder: files read and written beside it
    std::unique_ptr<TestCellar> m_cellar;
    std::unique_ptr<Database> m_db;
    Translator m_english;
};

namespace {
// The date every import here is applied with; the journal rows it writes carry
// 2026-05-04T00:00:00.
const QDate kToday(2026, 5, 4);
// A full CellarTracker export header, to which a data row is appended. Its column order fixes
// which cell of the rows below fills which column.
const QByteArray kCellarTrackerHeader = "iWine,WineBarcode,Quantity,Pending,Location,Bin,Size,Price,"
                                        "Valuation,MyValue,WBValue,CTValue,MenuPrice,Currency,"
                                        "Vintage,Wine,Locale,Country,Region,SubRegion,Appellation,Producer,"
                                        "SortProducer,Type,Varietal,MasterVarietal,"
                                        "Designation,Vineyard,WA,WS,CT,MY,BeginConsume,EndConsume,UPC\r\n";
// Answers Stop at its stopAt-th report, as a user pressing Stop then would.
class StopAt : public ProgressSink
{
public:
    explicit StopAt(int stopAt) : m_stopAt(stopAt) {}
    // Records the last report and answers true until its stopAt-th call. With stopAt 1, the very
    // first report already stops.
    bool step(qint64 done, qint64 total) override
    {
        lastDone = done;
        lastTotal = total;
        return ++calls < m_stopAt;
    }
    int calls = 0;
    qint64 lastDone = -1, lastTotal = -1;

private:
    int m_stopAt;
};

// Vivino's header, holding the four names VivinoCsvFormat requires plus columns it never reads.
const QByteArray kVivinoHeader =
    "Winery,Wine name,Vintage,Region,Country,Regional wine style,Average rating,Scan date,Scan/Review "
    "Location,"
    "Your rating,Your review,Personal Note,Wine type,Drinking Window,Link to wine,Label image\r\n";
} // namespace

void CsvImportTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The folder's files (the import's log, the map of columns) stay beside where a cellar file is.
    const QString path = m_dir->filePath(QStringLiteral("sorvena.mdb"));
    // On a server the database is connected through TestCellar but still given the folder's file
    // name, so logFile and mappingFile point into the temporary folder.
    if (TestCellar::onServer()) {
        m_cellar = std::make_unique<TestCellar>();
        QVERIFY2(m_cellar->isValid(), qPrintable(m_cellar->error()));
        m_db = m_cellar->connect();
        m_db->setFileName(path);
    } else {
        CellarSchema::createDatabase(path);
        m_db = std::make_unique<Database>();
        m_db->setFileName(path);
        m_db->open();
    }
    // Sets a cellar mark-up of 2: a row without a sale price gets twice its purchase price. For
    // example, 25 gives 50 in formats, and 8 gives 16 for Lugana in stockChangesBecomeMovements.
    m_db->exec(QStringLiteral("UPDATE \"Configurazione\" SET \"Ricarico\" = 2"));
    m_english.load(BuiltInFiles::languageFileFor(QLocale(QLocale::English)));
}

void CsvImportTest::cleanup()
{
    // The database is closed before the server cellar and the folder go.
    m_db.reset();
    m_cellar.reset();
    m_dir.reset();
}

QString CsvImportTest::write(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return path;
}

void CsvImportTest::addCard(const QString& code, const QString& description, const QString& vintage,
                            const QString& producer, double stock)
{
    // Every seeded card gets purchase price 10, sale price 15 and mark-up 1.5, and an empty code
    // is stored as NULL.
    m_db->exec(
        QStringLiteral("INSERT INTO \"Schede\" (\"Codice\", \"Descrizione\", \"Anno\", \"Produttore\", "
                       "\"Quantita\", \"Prezzo_Acq\", \"Prezzo_Ven\", \"Ricarico\") VALUES (?, ?, ?, ?, ?, "
                       "10, 15, 1.5)"),
        {code.isEmpty() ? QVariant() : QVariant(code), description, vintage, producer, stock});
    // A card with stock gets one C row on 2026-01-01 for the same amount. Seeded cards therefore
    // agree with their journal, and stockOffJournal starts empty.
    if (stock != 0)
        m_db->exec(
            QStringLiteral("INSERT INTO \"Giornale\" (\"Causale\", \"Data\", \"Codice\", \"Descrizione\", "
                           "\"Anno\", \"Quantita\") VALUES ('C', '2026-01-01T00:00:00', ?, ?, ?, ?)"),
            {code, description, vintage, stock});
}

std::unique_ptr<ImportSession> CsvImportTest::plan(const QString& file, CsvFormat::Kind kind,
                                                   CardMatcher::By by)
{
    // The session translates through the English file, so its messages can be compared with
    // English text.
    auto session =
        std::make_unique<ImportSession>(*m_db, [this](const QString& key) { return m_english.traduci(key); });
    // The steps short-circuit, so a failure skips the later ones and is only warned about. The
    // session is still returned, so the test can read error() or the partial state.
    if (!session->readFile(file) || !session->chooseFormat(kind) || !session->makePlan(by))
        qWarning("%s", qPrintable(session->error()));
    return session;
}

QString CsvImportTest::cell(const QString& sql, const QVariantList& values, const QString& between)
{
    QSqlQuery q = m_db->exec(sql, values);
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            QString text = v.toString();
            // Real numbers are printed with up to 15 significant digits, plus ".0" when integral.
            // For example, 6 gives "6.0", 1.5 stays "1.5", and 1e+20 gets no suffix.
            if (v.typeId() == QMetaType::Double) {
                text = QString::number(v.toDouble(), 'g', 15);
                if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
                    text += QStringLiteral(".0");
            }
            cells << text;
        }
        rows << cells.join(between);
    }
    return rows.isEmpty() ? QStringLiteral("<none>") : rows.join(QStringLiteral("; "));
}

QStringList CsvImportTest::tool(const QStringList& args) const
{
    // On a server run, the tool is pointed at the same database with --server and its location.
    return TestCellar::onServer() ? args + QStringList{QStringLiteral("--server"), m_cellar->location()}
                                  : args;
}

QStringList CsvImportTest::stockOffJournal()
{
    QStringList off;
    // A journal row belongs to a card when the codes and the vintages are equal, NULL counting as
    // empty, and the descriptions are equal exactly, without folding.
    QSqlQuery q = m_db->exec(
        QStringLiteral("SELECT s.\"Descrizione\", s.\"Quantita\", (SELECT COALESCE(SUM(g.\"Quantita\"), 0) "
                       "FROM \"Giornale\" g "
                       "WHERE COALESCE(g.\"Codice\", '') = COALESCE(s.\"Codice\", '') AND g.\"Descrizione\" "
                       "= s.\"Descrizione\" "
                       "AND COALESCE(g.\"Anno\", '') = COALESCE(s.\"Anno\", '')) FROM \"Schede\" s"));
    while (q.next())
        if (q.value(1).toDouble() != q.value(2).toDouble())
            off << QStringLiteral("%1: %2 != %3")
                       .arg(q.value(0).toString())
                       .arg(q.value(1).toDouble())
                       .arg(q.value(2).toDouble());
    return off;
}

void CsvImportTest::formats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("card"); // description|vintage|producer|stock|region of the new card
    // The BOM before the header does not stop the Sorvena format from recognising the ID name. The
    // ID cell 7 does not reach the card, and Scadenza is read but not among the compared columns.
    QTest::newRow("own export")
        << QByteArray("\xEF\xBB\xBFID,Codice,Descrizione,Anno,Produttore,Quantita,Regione,Scadenza\r\n"
                      "7,801,Barolo,2016,Rossi,6,Piemonte,2030-12-31\r\n")
        << int(CsvFormat::Kind::Sorvena) << "Barolo|2016|Rossi|6|Piemonte";
    QTest::newRow("card list in English")
        << QByteArray(
               "Code,Description,Vintage,Producer,Quantity,Region\r\n801,Barolo,2016,Rossi,6,Piemonte\r\n")
        << int(CsvFormat::Kind::Sorvena) << "Barolo|2016|Rossi|6|Piemonte";
    // The accented Quantità and ';' as separator are both recognised.
    QTest::newRow("card list in Italian, semicolons")
        << QByteArray(
               "Codice;Descrizione;Anno;Produttore;Quantità;Regione\r\n801;Barolo;2016;Rossi;6;Piemonte\r\n")
        << int(CsvFormat::Kind::Sorvena) << "Barolo|2016|Rossi|6|Piemonte";
    // The card gets its description, vintage, producer, stock and region from Wine, Vintage,
    // Producer, Quantity and Region. Price 25, Bin A3, EndConsume and the MY and CT scores feed
    // the extra check at the end of formats.
    QTest::newRow("CellarTracker")
        << kCellarTrackerHeader +
               "123,(n/a),6,0,Cellar,A3,750ml,25,30,0,0,0,0,EUR,2016,Barolo,\"Italy, "
               "Piedmont\",Italy,Piedmont,"
               "Langhe,Barolo "
               "DOCG,Rossi,\"Rossi\",Red,Nebbiolo,Nebbiolo,,,94,93,92.5,95,1/1/2024,12/31/2035,\r\n"
        << int(CsvFormat::Kind::CellarTracker) << "Barolo|2016|Rossi|6|Piedmont";
    // This row's vintage cell gives a card with an empty vintage, as the expected "Brut||Maison"
    // shows.
    QTest::newRow("CellarTracker non-vintage")
        << kCellarTrackerHeader + "124,,2,0,Unknown,,750ml,40,,,,,,EUR,1001,Brut,,France,Champagne,Unknown,"
                                  "Champagne,Maison,Maison,"
                                  "White - Sparkling,Chardonnay,,,,,,,,,,\r\n"
        << int(CsvFormat::Kind::CellarTracker) << "Brut||Maison|2|Champagne";
    // Vivino rows bring no stock, so the new card has 0 bottles.
    QTest::newRow("Vivino")
        << kVivinoHeader +
               "Rossi,Barolo,2016,Piemonte,Italy,Italian Barolo,4.3,2024-03-01 19:00:00,Torino,4.5,Great,"
               "Bought at the fair,Red Wine,,https://example.com/w/1,\r\n"
        << int(CsvFormat::Kind::Vivino) << "Barolo|2016|Rossi|0|Piemonte";
    // No format recognises these names, so Mapped suggests card columns from them, and "Colonna
    // ignota" is left unread.
    QTest::newRow("other spreadsheet, mapped from its names")
        << QByteArray("Cantina;Nome vino;Annata;Bottiglie;Regione;Colonna "
                      "ignota\r\nRossi;Barolo;2016;6;Piemonte;x\r\n")
        << int(CsvFormat::Kind::Mapped) << "Barolo|2016|Rossi|6|Piemonte";
}

void CsvImportTest::formats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(QString, card);
    auto session = plan(write(QStringLiteral("in.csv"), bytes));
    // A null format means reading or recognising failed, so the session's error is printed.
    QVERIFY2(session->format(), qPrintable(session->error()));
    QCOMPARE(int(session->format()->kind()), kind);
    QCOMPARE(session->plan().rows().size(), 1);
    QCOMPARE(session->plan().rows()[0].action, ImportPlan::Action::New);
    QVERIFY(session->apply(kToday, QDateTime(kToday, QTime(9, 0))));
    // cell prints stock as 6.0, so the plain numbers in the data column are rewritten before
    // comparing.
    QCOMPARE(
        cell(QStringLiteral("SELECT \"Descrizione\", \"Anno\", \"Produttore\", \"Quantita\", \"Regione\" "
                            "FROM \"Schede\""),
             {}, QStringLiteral("|")),
        card.replace(QStringLiteral("|6|"), QStringLiteral("|6.0|"))
            .replace(QStringLiteral("|2|"), QStringLiteral("|2.0|"))
            .replace(QStringLiteral("|0|"), QStringLiteral("|0.0|")));
    QVERIFY2(stockOffJournal().isEmpty(), qPrintable(stockOffJournal().join('\n')));
    // The mark-up of the cellar and the sale price it gives, where the file has none.
    if (kind == int(CsvFormat::Kind::CellarTracker) && card.startsWith(QLatin1String("Barolo")))
        QCOMPARE(cell(QStringLiteral("SELECT \"Ricarico\", \"Prezzo_Acq\", \"Prezzo_Ven\", \"Scadenza\", "
                                     "\"Collocazione\", \"Punti1\", \"Punti2\" FROM \"Schede\"")),
                 QStringLiteral("2.0 25.0 50.0 2035-12-31T00:00:00 A3 95.0 92.5"));
}

void CsvImportTest::matching_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<int>("by");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("matched"); // description of the matched card, empty for none
    const int autoBy = int(CardMatcher::By::Auto);
    // The code wins whatever the name. The longer description changes the card, so the row is an
    // Update.
    QTest::newRow("code, whatever the name") << QByteArray("801,Barolo riserva,2016,Rossi,6") << autoBy
                                             << int(ImportPlan::Action::Update) << "Barolo";
    QTest::newRow("code, same values") << QByteArray("AB-9,Soave,2021,Pieropan,3") << autoBy
                                       << int(ImportPlan::Action::Unchanged) << "Soave";
    // The code matches regardless of case, but the row's "ab-9" differs from the card's "AB-9", so
    // the row is an Update.
    QTest::newRow("code in other case, which the row changes")
        << QByteArray("ab-9,Soave,2021,Pieropan,3") << autoBy << int(ImportPlan::Action::Update) << "Soave";
    QTest::newRow("no code: description, vintage, producer folded")
        << QByteArray(",  BAROLO ,2016,rossi,6") << autoBy << int(ImportPlan::Action::Update) << "Barolo";
    QTest::newRow("accented capitals fold as the value lists do")
        << QByteArray(",CÔTE RÔTIE,2018,GUIGAL,1") << autoBy << int(ImportPlan::Action::Update)
        << "Côte Rôtie";
    QTest::newRow("blanks of any kind around a name do not count")
        << QByteArray(",\xC2\xA0" "Barolo\t,2016,Rossi\xE2\x80\x83" ",6") << autoBy << int(ImportPlan::Action::Update)
        << "Barolo";
    QTest::newRow("the vintage inside the name is another wine")
        << QByteArray(",Barolo 2016,,Rossi,6") << autoBy << int(ImportPlan::Action::New) << "";
    QTest::newRow("other vintage is another wine")
        << QByteArray(",Barolo,2017,Rossi,6") << autoBy << int(ImportPlan::Action::New) << "";
    // An unknown code may fall back on description matching, but only onto a card with no code of
    // its own: Côte Rôtie matches, while Barolo (801) does not.
    QTest::newRow("unknown code finds a card without code")
        << QByteArray("999,Côte Rôtie,2018,Guigal,1") << autoBy << int(ImportPlan::Action::Update)
        << "Côte Rôtie";
    QTest::newRow("unknown code never takes a card with another code")
        << QByteArray("999,Barolo,2016,Rossi,6") << autoBy << int(ImportPlan::Action::New) << "";
    // Two seeded cards fold to the same wine, so the match is ambiguous and the row is an Error.
    QTest::newRow("two cards alike") << QByteArray(",Chianti,2020,Verdi,1") << autoBy
                                     << int(ImportPlan::Action::Error) << "";
    QTest::newRow("by description only")
        << QByteArray("999,Barolo,2016,Rossi,6") << int(CardMatcher::By::Description)
        << int(ImportPlan::Action::Update) << "Barolo";
    // By::Code with an empty code finds nothing, so the row is new even though a Barolo card
    // exists.
    QTest::newRow("by code only") << QByteArray(",Barolo,2016,Rossi,6") << int(CardMatcher::By::Code)
                                  << int(ImportPlan::Action::New) << "";
    QTest::newRow("matching nothing") << QByteArray("801,Barolo,2016,Rossi,6") << int(CardMatcher::By::None)
                                      << int(ImportPlan::Action::New) << "";
}

void CsvImportTest::matching()
{
    QFETCH(QByteArray, row);
    QFETCH(int, by);
    QFETCH(int, action);
    QFETCH(QString, matched);
    // The seeded cards are 801 Barolo, AB-9 Soave, and three without a code, of which
    // Chianti/Verdi and chianti/VERDI are equal once folded.
    addCard(QStringLiteral("801"), QStringLiteral("Barolo"), QStringLiteral("2016"), QStringLiteral("Rossi"),
            6);
    addCard(QStringLiteral("AB-9"), QStringLiteral("Soave"), QStringLiteral("2021"),
            QStringLiteral("Pieropan"), 3);
    addCard(QString(), QStringLiteral("Côte Rôtie"), QStringLiteral("2018"), QStringLiteral("Guigal"), 1);
    addCard(QString(), QStringLiteral("Chianti"), QStringLiteral("2020"), QStringLiteral("Verdi"), 1);
    addCard(QString(), QStringLiteral("chianti"), QStringLiteral("2020"), QStringLiteral("VERDI"), 0);
    auto session = plan(
        write(QStringLiteral("in.csv"), "Codice,Descrizione,Anno,Produttore,Quantita\r\n" + row + "\r\n"),
        CsvFormat::Kind::Auto, static_cast<CardMatcher::By>(by));
    QCOMPARE(session->plan().rows().size(), 1);
    const ImportPlan::Row& r = session->plan().rows()[0];
    QCOMPARE(int(r.action), action);
    // Column 2 of plan().cards() holds the description, compared here with the expected match; a
    // negative card means no match.
    QCOMPARE(r.card >= 0 ? session->plan().cards().value(r.card, 2).toString() : QString(), matched);
}

void CsvImportTest::stockChangesBecomeMovements()
{
    addCard(QStringLiteral("801"), QStringLiteral("Barolo"), QStringLiteral("2016"), QStringLiteral("Rossi"),
            6);
    addCard(QStringLiteral("802"), QStringLiteral("Soave"), QStringLiteral("2021"),
            QStringLiteral("Pieropan"), 5);
    // The expected movements: stock 6→10 gives C 4, 5→1 gives S -4, the new Lugana with 4 gives C
    // 4, and Arneis with 0 gives no row, so there are 3 movements.
    auto session =
        plan(write(QStringLiteral("in.csv"), "Codice,Descrizione,Anno,Produttore,Quantita,Prezzo_Acq\r\n"
                                             "801,Barolo,2016,Rossi,10,12\r\n"
                                             "802,Soave,2021,Pieropan,1,10\r\n"
                                             "803,Lugana,2022,Zenato,4,8\r\n"
                                             "804,Arneis,2022,Ceretto,0,8\r\n"));
    QVERIFY(session->apply(kToday, QDateTime(kToday, QTime(9, 0))));
    QCOMPARE(session->result().movements, 3);
    // Each movement carries the row's purchase price. Existing cards keep their sale price 15,
    // while Lugana's 16 is its purchase price 8 times the cellar mark-up 2.
    QCOMPARE(
        cell(QStringLiteral(
            "SELECT \"Causale\", \"Codice\", \"Quantita\", \"Prezzo_acq\", \"Prezzo_ven\", "
            "\"Data\" FROM \"Giornale\" WHERE \"Data\" = '2026-05-04T00:00:00' ORDER BY \"ID\"")),
        QStringLiteral("C 801 4.0 12.0 15.0 2026-05-04T00:00:00; S 802 -4.0 10.0 15.0 2026-05-04T00:00:00; "
                       "C 803 4.0 8.0 16.0 2026-05-04T00:00:00"));
    QVERIFY2(stockOffJournal().isEmpty(), qPrintable(stockOffJournal().join('\n')));
    // The load on 801 sets Ultimo_carico to the import date.
    QCOMPARE(cell(QStringLiteral("SELECT \"Ultimo_carico\" FROM \"Schede\" WHERE \"Codice\" = '801'")),
             QStringLiteral("2026-05-04T00:00:00"));
    // The import is named in the log, since the journal has no column for a note.
    QFile log(session->logFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY2(text.contains(QStringLiteral("in.csv")) && text.contains(QStringLiteral("Lugana")),
             qPrintable(text));
}

void CsvImportTest::scanHistoryNeverMovesStock()
{
    // The seeded card has no code, so the Vivino row matches it by description, vintage and
    // producer.
    addCard(QString(), QStringLiteral("Barolo"), QStringLiteral("2016"), QStringLiteral("Rossi"), 6);
    auto session =
        plan(write(QStringLiteral("in.csv"),
                   kVivinoHeader + "Rossi,Barolo,2016,Piemonte,Italy,,4.3,,,4.5,,Note,Red Wine,,,\r\n"
                                   "Gaja,Barbaresco,2019,Piemonte,Italy,,4.6,,,5,,,Red Wine,,,\r\n"));
    QVERIFY(!session->format()->holdsStock());
    QCOMPARE(session->plan().rows()[0].action, ImportPlan::Action::Update);
    // The new Barbaresco carries a reason key for coming with no bottles.
    QCOMPARE(session->plan().rows()[1].reasonKey, QStringLiteral("[CSV_MOTIVO_SENZA_BOTTIGLIE]"));
    QVERIFY(session->apply(kToday, QDateTime(kToday, QTime(9, 0))));
    // No movement at all: Barolo keeps its 6, Barbaresco starts at 0, and Punti1 takes the user's
    // rating.
    QCOMPARE(session->result().movements, 0);
    QCOMPARE(cell(QStringLiteral(
                 "SELECT \"Descrizione\", \"Quantita\", \"Punti1\" FROM \"Schede\" ORDER BY \"ID\"")),
             QStringLiteral("Barolo 6.0 4.5; Barbaresco 0.0 5.0"));
}

void CsvImportTest::badCellsKeepTheRowOut()
{
    // The rows: "six" is no number and 30 February no date. Then vintage 20211 and the location
    // text do not fit. Then a row has no description. Finally, "1,5" and 31.12.2030 are read as
    // 1.5 and 2030-12-31.
    auto session = plan(write(QStringLiteral("in.csv"), "Descrizione,Anno,Quantita,Scadenza,Collocazione\r\n"
                                                        "Barolo,2016,six,2030-02-30,A1\r\n"
                                                        "Soave,20211,1,,Cellar shelf 12\r\n"
                                                        ",2019,1,,\r\n"
                                                        "Lugana,2022,\"1,5\",31.12.2030,B2\r\n"));
    const QVector<ImportPlan::Row>& rows = session->plan().rows();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].action, ImportPlan::Action::Error);
    // Both bad cells of the first row are reported, in column order.
    QCOMPARE(rows[0].problems.size(), 2);
    QCOMPARE(rows[0].problems[0].key, QStringLiteral("[CSV_CELLA_NUMERO]"));
    QCOMPARE(rows[0].problems[1].key, QStringLiteral("[CSV_CELLA_DATA]"));
    QCOMPARE(rows[1].action, ImportPlan::Action::Error);
    // Fields that do not fit are named by stored column name and joined with ", ".
    QCOMPARE(rows[1].reasonArg, QStringLiteral("Anno, Collocazione"));
    QCOMPARE(rows[2].reasonKey, QStringLiteral("[CSV_MOTIVO_DESCRIZIONE]"));
    QCOMPARE(rows[3].action, ImportPlan::Action::New);
    // A row with bad cells cannot be turned into New.
    QVERIFY(!session->plan().canSet(0, ImportPlan::Action::New));
    QVERIFY(session->apply(kToday, QDateTime(kToday, QTime(9, 0))));
    QCOMPARE(cell(QStringLiteral("SELECT \"Descrizione\", \"Quantita\", \"Scadenza\" FROM \"Schede\"")),
             QStringLiteral("Lugana 1.5 2030-12-31T00:00:00"));
    QFile log(session->logFile());
    QVERIFY(log.open(QIODevice::ReadOnly));
    // Counting "\nLine " counts only entries that start a log line.
    QCOMPARE(log.readAll().count("\nLine "), 3); // the three rows left out
}

void CsvImportTest::roundTripChangesNothing()
{
    // Texts the export must guard or quote: a leading '=', a leading '-', a comma with quotes and
    // a newline, a leading apostrophe, and surrounding spaces.
    const QString tricky[] = {QStringLiteral("=1+1"), QStringLiteral("-secco"), QStringLiteral("a, \"b\"\nc"),
                              QStringLiteral("'@x"), QStringLiteral(" spazi ")};
    int i = 0;
    for (const QString& t : tricky) {
        // Card i gets i bottles, and a sale price of 0.1 * 1.3, which is not exact in binary.
        // Incarta alternates 0 and 1. From i = 1 the card has a Scadenza and Punti1 1/3; card 0
        // has them NULL.
        m_db->exec(
            QStringLiteral(
                "INSERT INTO \"Schede\" (\"Codice\", \"Descrizione\", \"Anno\", \"Note\", \"Quantita\", "
                "\"Prezzo_Acq\", \"Ricarico\", \"Prezzo_Ven\", \"Incarta\", \"Scadenza\", \"Punti1\") "
                "VALUES (?, ?, '2016', ?, ?, 0.1, 1.3, ?, ?, ?, ?)"),
            {QStringLiteral("C%1").arg(i), t, t, double(i), 0.1 * 1.3, i % 2,
             i ? QVariant(QStringLiteral("2030-01-0%1T00:00:00").arg(i)) : QVariant(),
             i ? QVariant(1.0 / 3.0) : QVariant()});
        ++i;
    }
    // A sixth card with only a description, so the export holds 6 rows.
    m_db->exec(QStringLiteral("INSERT INTO \"Schede\" (\"Descrizione\") VALUES ('Senza codice')"));
    const QString first = m_dir->filePath(QStringLiteral("first.csv"));
    const QString second = m_dir->filePath(QStringLiteral("second.csv"));
    CsvExporter exporter(*m_db);
    QCOMPARE(exporter.exportCards(first), 6);
    auto session = plan(first);
    QCOMPARE(session->format()->kind(), CsvFormat::Kind::Sorvena);
    const ImportPlan::Counts k = session->plan().counts();
    // Re-importing the cellar's own export with default matching finds every card unchanged, the
    // one without a code included.
    QCOMPARE(k.unchanged, 6);
    QCOMPARE(k.added + k.updated + k.errors + k.skipped, 0);
    exporter.exportCards(second);
    QFile a(first), b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // A second export is byte for byte the first, so the import changed no value.
    QCOMPARE(b.readAll(), bytes);
    // The formula text sits in the file with a leading apostrophe, which SorvenaCsvFormat removes
    // on reading.
    QVERIFY(bytes.contains("'=1+1"));
}

// A row that only repeats its card keeps no values of its own; shown and made into a second card, it
// gives the file's values, and its bottles arrive through the journal.
void CsvImportTest::repeatedRowBecomesASecondCard()
{
    addCard(QStringLiteral("801"), QStringLiteral("Barolo"), QStringLiteral("2016"), QStringLiteral("Rossi"),
            6);
    const QString path = m_dir->filePath(QStringLiteral("cards.csv"));
    QCOMPARE(CsvExporter(*m_db).exportCards(path), 1);
    // Matching by description finds the one Barolo, and its row repeats every value, so it is
    // Unchanged.
    auto session = plan(path, CsvFormat::Kind::Auto, CardMatcher::By::Description);
    ImportPlan& plan = session->plan();
    QCOMPARE(plan.rows()[0].action, ImportPlan::Action::Unchanged);
    const int description = CsvFormat::cards().indexOf(QStringLiteral("Descrizione"));
    QCOMPARE(plan.value(0, description).toString(), QStringLiteral("Barolo"));
    QVERIFY(plan.setAction(0, ImportPlan::Action::New));
    // Once made New, the row's 6 bottles are a whole stock change, not a difference against the
    // card.
    QCOMPARE(plan.stockChange(plan.rows()[0]), 6.0);
    QVERIFY(session->apply(kToday, QDateTime(kToday, QTime(9, 0))));
    QCOMPARE(cell(QStringLiteral("SELECT \"Codice\", \"Descrizione\", \"Quantita\" FROM \"Schede\" ORDER BY "
                                 "\"ID\"")),
             QStringLiteral("801 Barolo 6.0; 801 Barolo 6.0"));
    // The journal names a wine, not a card: both cards' bottles are in it.
    QCOMPARE(cell(QStringLiteral("SELECT SUM(\"Quantita\") FROM \"Giornale\"")).toDouble(), 12.0);
}

void CsvImportTest::journalExportIsRefused()
{
    addCard(QStringLiteral("801"), QStringLiteral("Barolo"), QStringLiteral("2016"), QStringLiteral("Rossi"),
            6);
    const QString path = m_dir->filePath(QStringLiteral("journal.csv"));
    // The seeded journal row is dated 2026-01-01, so that single day exports 1 row and from 2
    // January on exports 0. The third call, with no dates, writes the file that is imported next.
    QCOMPARE(CsvExporter(*m_db).exportJournal(path, QDate(2026, 1, 1), QDate(2026, 1, 1)), 1);
    QCOMPARE(CsvExporter(*m_db).exportJournal(path, QDate(2026, 1, 2), QDate()), 0);
    CsvExporter(*m_db).exportJournal(path, QDate(), QDate());
    ImportSession session(*m_db, [this](const QString& key) { return m_english.traduci(key); });
    QVERIFY(session.readFile(path));
    // Auto refuses a journal export, and the message names the file.
    QVERIFY(!session.chooseFormat(CsvFormat::Kind::Auto));
    QVERIFY2(session.error().contains(QStringLiteral("journal.csv")) &&
                 session.error().contains(QStringLiteral("not a list of wines")),
             qPrintable(session.error()));
}

void CsvImportTest::stoppedExportWritesNoFile_data()
{
    QTest::addColumn<bool>("journal");
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<int>("stopAt");
    // stopAt is the report that answers Stop: 1 stops at the first report, and 3 lets two pass.
    QTest::newRow("cards, at once") << false << false << 1;
    QTest::newRow("cards, half-way, over an earlier file") << false << true << 3;
    QTest::newRow("journal, half-way") << true << false << 3;
    QTest::newRow("journal, half-way, over an earlier file") << true << true << 2;
}

void CsvImportTest::stoppedExportWritesNoFile()
{
    QFETCH(bool, journal);
    QFETCH(bool, earlierFile);
    QFETCH(int, stopAt);
    // Seeds 1000 cards with codes 1 to 1000, each with one journal row, so both exports have 1000
    // rows.
    m_db->exec(QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
        "INSERT INTO \"Schede\" (\"Codice\", \"Descrizione\", \"Quantita\") "
        "SELECT CAST(i AS TEXT), 'Vino ' || i, 1 FROM n"));
    m_db->exec(QStringLiteral(
        "INSERT INTO \"Giornale\" (\"Causale\", \"Data\", \"Codice\", \"Descrizione\", \"Quantita\") "
        "SELECT 'C', '2026-01-01T00:00:00', \"Codice\", \"Descrizione\", 1 FROM \"Schede\""));
    const QString path = m_dir->filePath(QStringLiteral("out.csv"));
    // An earlier file must come through a stopped export unchanged.
    if (earlierFile)
        write(QStringLiteral("out.csv"), "earlier\r\n");
    const auto run = [&](ProgressSink* sink) {
        CsvExporter exporter(*m_db);
        exporter.setProgress(sink);
        const int rows =
            journal ? exporter.exportJournal(path, QDate(), QDate()) : exporter.exportCards(path);
        return std::make_pair(rows, exporter.cancelled());
    };
    StopAt stop(stopAt);
    // A stop gives 0 rows and cancelled, after exactly stopAt reports out of a total of 1000.
    QCOMPARE(run(&stop), std::make_pair(0, true));
    QCOMPARE(stop.calls, stopAt);
    QCOMPARE(stop.lastTotal, 1000);
    QCOMPARE(QFile::exists(path), earlierFile);
    if (earlierFile) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("earlier\r\n"));
    }
    // No file starting with out.csv is left behind, hidden ones included, except the earlier file
    // when there was one.
    QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("out.csv*")}, QDir::Files | QDir::Hidden).size(),
             earlierFile ? 1 : 0);
    // Let through, the same export writes every row and says it got to the end.
    StopAt never(1 << 30);
    // A sink that never says stop lets the same export write all 1000 rows.
    QCOMPARE(run(&never), std::make_pair(1000, false));
    QVERIFY(never.lastDone >= 768);
}

void CsvImportTest::cardChangedSinceThePreviewStopsTheImport()
{
    addCard(QStringLiteral("801"), QStringLiteral("Barolo"), QStringLiteral("2016"), QStringLiteral("Rossi"),
            6);
    auto session = plan(write(QStringLiteral("in.csv"), "Codice,Descrizione,Quantita\r\n801,Barolo,10\r\n"
                                                        "900,Nuovo,1\r\n"));
    // Someone unloads a bottle between the preview and the import.
    m_db->exec(QStringLiteral("UPDATE \"Schede\" SET \"Quantita\" = 5 WHERE \"Codice\" = '801'"));
    // The plan expected 6 bottles on 801 and finds 5, so apply refuses the whole import, and the
    // new 900 card is not written either.
    QVERIFY(!session->apply(kToday, QDateTime(kToday, QTime(9, 0))));
    QVERIFY2(session->error().contains(QStringLiteral("line 2 (Barolo) was changed by someone else")),
             qPrintable(session->error()));
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM \"Schede\"")), QStringLiteral("1"));
    QCOMPARE(cell(QStringLiteral("SELECT \"Quantita\" FROM \"Schede\"")).toDouble(), 5.0);
    // Only the seeded journal row remains, because neither the direct UPDATE nor the refused
    // import wrote one.
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM \"Giornale\"")), QStringLiteral("1"));
}

void CsvImportTest::stoppedImportLeavesTheCellar()
{
    QByteArray bytes("Descrizione,Quantita\r\n");
    for (int i = 0; i < 3000; ++i)
        bytes += "Vino " + QByteArray::number(i) + ",1\r\n";
    auto session = plan(write(QStringLiteral("in.csv"), bytes));
    // 3000 descriptions in an empty cellar, so every row is new.
    QCOMPARE(session->plan().counts().added, 3000);
    int calls = 0;
    // The third progress report answers Stop.
    session->setProgress([&calls](qint64, qint64) { return ++calls < 3; });
    QVERIFY(!session->apply(kToday, QDateTime(kToday, QTime(9, 0))));
    QVERIFY(session->cancelled());
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM \"Schede\"")), QStringLiteral("0"));
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM \"Giornale\"")), QStringLiteral("0"));
    // Any cards written before the stop do not remain, and no log is written.
    QVERIFY(!QFile::exists(session->logFile()));
}

void CsvImportTest::toolPreviewsThenImports()
{
    const QString file = write(QStringLiteral("in.csv"), "Descrizione;Quantita\r\nBarolo;6\r\nSoave;x\r\n");
    const QStringList args = tool({m_dir->path(), file});
    std::istringstream no("n\n");
    std::ostringstream out, err;
    QCOMPARE(importCsvCommand(args + QStringList{QStringLiteral("--dry-run")}, no, out, err), 0);
    QVERIFY2(QString::fromStdString(out.str()).contains(
                 QStringLiteral("New: 1, updated: 0, unchanged: 0, skipped: 0, errors: 1")),
             out.str().c_str());
    QVERIFY2(QString::fromStdString(out.str()).contains(QStringLiteral("Line 3: Error")), out.str().c_str());
    // Nothing is written after the refusal.
    QCOMPARE(importCsvCommand(args, no, out, err), 1); // answered no
    QCOMPARE(cell(QStringLiteral("SELECT count(*) FROM \"Schede\"")), QStringLiteral("0"));
    std::istringstream none;
    // With --yes the import runs on an empty input stream and returns 0.
    QCOMPARE(importCsvCommand(args + QStringList{QStringLiteral("--yes")}, none, out, err), 0);
    QCOMPARE(cell(QStringLiteral("SELECT \"Descrizione\", \"Quantita\" FROM \"Schede\"")),
             QStringLiteral("Barolo 6.0"));
    // Forcing vivino on a file without Vivino's four columns returns 1 and names the file on err.
    QCOMPARE(
        importCsvCommand(tool({m_dir->path(), file, QStringLiteral("--format"), QStringLiteral("vivino")}),
                         none, out, err),
        1);
    QVERIFY2(QString::fromStdString(err.str()).contains(QStringLiteral("in.csv")), err.str().c_str());

    // A header nobody recognises, mapped by a file; a line naming no column of the file is refused.
    const QString other = write(QStringLiteral("other.csv"), "Etichetta;Pezzi;Scaffale\r\nGavi;4;B7\r\n");
    // The comment line is skipped and spaces around '=' are trimmed. "Scaffale=" leaves the shelf
    // column out, so Collocazione stays NULL and shows as '-'.
    const QString map =
        write(QStringLiteral("map.txt"), "# mine\nEtichetta = Descrizione\nPezzi=Quantita\nScaffale=\n");
    QCOMPARE(
        importCsvCommand(tool({m_dir->path(), other, QStringLiteral("--map"), map, QStringLiteral("--yes")}),
                         none, out, err),
        0);
    QCOMPARE(cell(QStringLiteral("SELECT \"Quantita\", COALESCE(\"Collocazione\", '-') FROM \"Schede\" WHERE "
                                 "\"Descrizione\" = 'Gavi'")),
             QStringLiteral("4.0 -"));
    // Colonna is not a header of other.csv, so readMapFile stops and the offending line reaches
    // err.
    const QString badMap = write(QStringLiteral("bad.txt"), "Colonna=Descrizione\n");
    QCOMPARE(importCsvCommand(tool({m_dir->path(), other, QStringLiteral("--map"), badMap}), none, out, err),
             1);
    QVERIFY2(QString::fromStdString(err.str()).contains(QStringLiteral("Colonna=Descrizione")),
             err.str().c_str());

    const QString exported = m_dir->filePath(QStringLiteral("out.csv"));
    QCOMPARE(exportCsvCommand(tool({m_dir->path(), exported}), out, err), 0);
    QVERIFY(QFile::exists(exported));
    // A month of 13 is not a date, and the export command returns 2 for it, unlike the 1 of the
    // failed imports above.
    QCOMPARE(exportCsvCommand(
                 tool({m_dir->path(), exported, QStringLiteral("--from"), QStringLiteral("2026-13-01")}), out,
                 err),
             2);
}

QTEST_GUILESS_MAIN(CsvImportTest)
#include "CsvImportTest.moc"
