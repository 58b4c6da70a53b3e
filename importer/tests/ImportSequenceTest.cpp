/*
 * Runs ImportSequence end to end over temporary old-program installations built by V3Installation.
 * A RecordingObserver captures the log lines and progress, and ScriptedCopyDialogs answers the
 * folder, overwrite and append questions. The cases check column mapping, value conversion,
 * all-or-nothing failure, appending on a second run, stopping through a ProgressSink, refusal when
 * rows are already there, password prompting and document copying. Each case builds its own
 * installation after init empties the process-wide password list. A successful log is one count
 * line each for cards, movements and files, then the sequence's own success lines.
 */
#include "ImportSequence.h"
#include "Database.h"
#include "ProgressSink.h"
#include "RecordingObserver.h"
#include "ScriptedCopyDialogs.h"
#include "ScriptedPasswordPrompt.h"
#include "TFlyingOp.h"
#include "TestCellar.h"
#include "V3Installation.h"
#include "VolgaPasswordList.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using Row = V3Installation::Row;

namespace {
std::int64_t day(int y, int m, int d)
{
    // Dates go into the old files as VolgaWriter day numbers, so the cards can carry real calendar
    // dates.
    return VolgaWriter::dayNumber(y, m, d);
}

// One card, an empty journal and a new cellar, imported.
bool importOneCard(const V3Installation& inst, const Row& card)
{
    VolgaWriter cards = V3Installation::cardWriter();
    V3Installation::addCard(cards, card);
    inst.writeCards(cards);
    inst.writeJournal(V3Installation::journalWriter());
    // The cellar must exist before run; without it the import fails before reading anything.
    inst.createDatabase();
    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    return ImportSequence(log, dialogs).run(inst.oldFolder(), inst.newFolder());
}

// Numbers compare as numbers, the rest as the text the column holds; a null expectation wants a null.
bool sameStored(const QVariant& got, const QVariant& expected)
{
    if (expected.isNull())
        return got.isNull();
    if (expected.typeId() == QMetaType::Double)
        return got.toDouble() == expected.toDouble();
    return got.toString() == expected.toString();
}

// Answers Stop at its stopAt-th report, as a user pressing Stop then would.
struct StopAt : ProgressSink
{
    explicit StopAt(int at) : stopAt(at) {}
    // Returning false asks the sequence to stop, so StopAt(1) refuses the very first report,
    // before any card is read.
    bool step(qint64, qint64) override { return ++calls < stopAt; }
    int stopAt;
    int calls = 0;
};

QStringList successLog(int cards, int movements, int files)
{
    // The counts go in the order cards, movements, files, the order the sequence logs them.
    return QStringList{QStringLiteral("Copiato : %1 Schede vini").arg(cards),
                       QStringLiteral("Copiato : %1 Movimenti").arg(movements),
                       QStringLiteral("Copiato : %1 Files").arg(files)} +
           ImportSequence::successLines();
}
} // namespace

class ImportSequenceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Passwords that opened a table are known for the rest of the program.
    void init() { VolgaPasswordList::instance().clear(); }
    void importsCompleteInstallation();
    void cardColumns();
    void journalColumns();
    void cardValue_data();
    void cardValue();
    void failures_data();
    void failures();
    void rowRefusedKeepsNoRowBefore();
    void secondRunAppends();
    void stoppedImportLeavesTheCellar_data();
    void stoppedImportLeavesTheCellar();
    void rowsAlreadyThereRefused_data();
    void rowsAlreadyThereRefused();
    void protectedFiles_data();
    void protectedFiles();
    void documentsCountedEvenWhenNotCopied();
    void joinPath_data();
    void joinPath();
};

void ImportSequenceTest::importsCompleteInstallation()
{
    V3Installation inst;
    // Fifteen .rtf documents plus one .txt file test which files count as documents.
    inst.makeComplete(120, 800);
    for (int i = 0; i < 15; ++i)
        inst.writeDocument(QStringLiteral("doc%1.rtf").arg(i));
    inst.writeDocument(QStringLiteral("note.txt"));

    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    ImportSequence seq(log, dialogs);
    QVERIFY(seq.run(inst.oldFolder(), inst.newFolder()));

    // The log counts 15 files, so the .txt file is neither counted nor copied.
    QCOMPARE(log.lines, successLog(120, 800, 15));
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), 120);
    QCOMPARE(inst.rowCount(QStringLiteral("Giornale")), 800);
    QCOMPARE(QDir(inst.newArchive()).entryList(QDir::Files).size(), 15);
    // The new archive folder does not exist yet, so the dialogs are asked once whether to create
    // it.
    QCOMPARE(dialogs.folderQuestions, QStringList{inst.newArchive()}); // the window asks first
    QVERIFY(seq.database().isOpen());
    // The last progress report is the journal's, at 800 of 800.
    QCOMPARE(log.lastDone, 800);
    QCOMPARE(log.lastTotal, 800);
    // Rows keep the reader's order.
    QCOMPARE(inst.column(QStringLiteral("Giornale"), QStringLiteral("Codice")).last().toString(),
             QStringLiteral("C800"));
}

void ImportSequenceTest::cardColumns()
{
    V3Installation inst;
    // Every card field is set, so each Schede column is checked once under its mapped name;
    // DESCRIZION holds code page 1252 bytes that must reach the cellar as Unicode.
    QVERIFY(importOneCard(inst, {{"CODICE", std::string("8001234567890")},
                                 {"DESCRIZION", std::string("Ros\xe8 \x80 \x93vino\x94")},
                                 {"COMPOSIZIO", std::string("Nebbiolo")},
                                 {"ANNO", std::string("1998")},
                                 {"GRADI", std::string("13,5")},
                                 {"PRODUTTORE", std::string("Prod")},
                                 {"FORNITORE", std::string("Forn")},
                                 {"ZONA", std::string("Langhe")},
                                 {"REGIONE", std::string("Piemonte")},
                                 {"GRUPPO", std::string("Rossi")},
                                 {"TIPOLOGIA", std::string("DOCG")},
                                 {"CAPACITA", std::string("0,75")},
                                 {"COLLOCAZ", std::string("A3")},
                                 {"QUANTITA", 12.0},
                                 {"PREZZOACQ", 10.5},
                                 {"RICARICO", 1.8},
                                 {"PREZZOVEN", 18.9},
                                 {"PREZZOBIC", 3.5},
                                 {"INCARTA", std::string("S")},
                                 {"ULTIMOCARI", day(2003, 5, 17)},
                                 {"SCADENZA", day(2010, 12, 31)},
                                 {"SCORTA", 6.0},
                                 {"DEGUSTAZIO", std::string(60, 'd')},
                                 {"PUNTEGGIO1", std::int64_t(9)},
                                 {"PUNTEGGIO2", std::int64_t(7)},
                                 {"PUNTEGGIO3", std::int64_t(-2)},
                                 {"NOTE", std::string("nota")}}));

    // Gradi and Capacita keep their commas as text, dates become midnight ISO text, the S of
    // INCARTA becomes 1 and whole-number scores become doubles.
    const QList<QPair<QString, QVariant>> expected = {
        {"Codice", QStringLiteral("8001234567890")},
        {"Descrizione", QStringLiteral("Ros\u00e8 \u20ac \u201cvino\u201d")},
        {"Composizione", QStringLiteral("Nebbiolo")},
        {"Anno", QStringLiteral("1998")},
        {"Gradi", QStringLiteral("13,5")},
        {"Produttore", QStringLiteral("Prod")},
        {"Fornitore", QStringLiteral("Forn")},
        {"Zona", QStringLiteral("Langhe")},
        {"Regione", QStringLiteral("Piemonte")},
        {"Gruppo", QStringLiteral("Rossi")},
        {"Tipologia", QStringLiteral("DOCG")},
        {"Capacita", QStringLiteral("0,75")},
        {"Collocazione", QStringLiteral("A3")},
        {"Quantita", 12.0},
        {"Prezzo_Acq", 10.5},
        {"Ricarico", 1.8},
        {"Prezzo_Ven", 18.9},
        {"Prezzo_Bic", 3.5},
        {"Incarta", 1},
        {"Ultimo_carico", QStringLiteral("2003-05-17T00:00:00")},
        {"Scadenza", QStringLiteral("2010-12-31T00:00:00")},
        {"Scorta", 6.0},
        {"Degustazione", QString(60, QLatin1Char('d'))},
        {"Punti1", 9.0},
        {"Punti2", 7.0},
        {"Punti3", -2.0},
        {"Note", QStringLiteral("nota")},
    };
    for (const auto& [column, value] : expected) {
        const QVariantList got = inst.column(QStringLiteral("Schede"), column);
        // One card gives exactly one value per column.
        QCOMPARE(got.size(), 1);
        QVERIFY2(sameStored(got.first(), value),
                 qPrintable(column + QStringLiteral(": ") + got.first().toString()));
    }
}

void ImportSequenceTest::journalColumns()
{
    V3Installation inst;
    // An empty card file with a two-movement journal; the second movement is added with no fields
    // at all.
    inst.writeCards(V3Installation::cardWriter());
    VolgaWriter journal = V3Installation::journalWriter();
    V3Installation::addMovement(journal, {{"CAUSALE", std::string("S")},
                                          {"DATA", day(1999, 12, 31)},
                                          {"CODICE", std::string("X1")},
                                          {"DESCRIZION", std::string("Barolo")},
                                          {"ANNO", std::string("1990")},
                                          {"QUANTITA", -2.0},
                                          {"PREZZOACQ", 20.25},
                                          {"PREZZOVEN", 40.5}});
    V3Installation::addMovement(journal, {});
    inst.writeJournal(journal);
    inst.createDatabase();

    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    QVERIFY(ImportSequence(log, dialogs).run(inst.oldFolder(), inst.newFolder()));
    QCOMPARE(log.lines, successLog(0, 2, 0));

    const auto col = [&](const char* name) {
        return inst.column(QStringLiteral("Giornale"), QLatin1String(name));
    };
    // Unlike card text, empty journal text is stored as an empty string, not null; an empty date
    // stays null and empty numbers become 0.
    QCOMPARE(col("Causale"), (QVariantList{"S", ""}));
    QCOMPARE(col("Data").first().toString(), QStringLiteral("1999-12-31T00:00:00"));
    QVERIFY(col("Data").last().isNull());
    QCOMPARE(col("Codice"), (QVariantList{"X1", ""}));
    QCOMPARE(col("Descrizione"), (QVariantList{"Barolo", ""}));
    QCOMPARE(col("Anno"), (QVariantList{"1990", ""}));
    QCOMPARE(col("Quantita"), (QVariantList{-2.0, 0.0}));
    QCOMPARE(col("Prezzo_acq"), (QVariantList{20.25, 0.0}));
    QCOMPARE(col("Prezzo_ven"), (QVariantList{40.5, 0.0}));
}

void ImportSequenceTest::cardValue_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<V3Installation::Value>("value");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("expected"); // null: a null column

    using V = V3Installation::Value;
    QTest::newRow("INCARTA S") << "INCARTA" << V(std::string("S")) << "Incarta" << QVariant(1);
    // Only an uppercase S makes Incarta 1; a lowercase s, N and an empty field all give 0.
    QTest::newRow("INCARTA s") << "INCARTA" << V(std::string("s")) << "Incarta" << QVariant(0);
    QTest::newRow("INCARTA N") << "INCARTA" << V(std::string("N")) << "Incarta" << QVariant(0);
    QTest::newRow("INCARTA empty") << "INCARTA" << V() << "Incarta" << QVariant(0);
    // A card with no expiry date keeps Scadenza null rather than taking a default date.
    QTest::newRow("no expiry") << "SCADENZA" << V() << "Scadenza" << QVariant();
    QTest::newRow("expiry 17 May 2003")
        << "SCADENZA" << V(day(2003, 5, 17)) << "Scadenza" << QVariant("2003-05-17T00:00:00");
    // Through a two-digit-year date text these would land in another century.
    QTest::newRow("last load 1949") << "ULTIMOCARI" << V(day(1949, 3, 1)) << "Ultimo_carico"
                                    << QVariant("1949-03-01T00:00:00");
    QTest::newRow("expiry 2051") << "SCADENZA" << V(day(2051, 11, 30)) << "Scadenza"
                                 << QVariant("2051-11-30T00:00:00");
    // Day 1 is the earliest date the cellar takes, 1 January of year 1.
    QTest::newRow("first day of year 1")
        << "SCADENZA" << V(std::int64_t(1)) << "Scadenza" << QVariant("0001-01-01T00:00:00");
    QTest::newRow("score 7") << "PUNTEGGIO2" << V(std::int64_t(7)) << "Punti2" << QVariant(7.0);
    // Scores and quantities left empty become 0.0, not null.
    QTest::newRow("score never entered") << "PUNTEGGIO2" << V() << "Punti2" << QVariant(0.0);
    QTest::newRow("zero quantity") << "QUANTITA" << V() << "Quantita" << QVariant(0.0);
    QTest::newRow("zero price") << "PREZZOACQ" << V(0.0) << "Prezzo_Acq" << QVariant(0.0);
    // An absent text field and an empty string both end as null in the card columns.
    QTest::newRow("empty text, stored as missing") << "DESCRIZION" << V() << "Descrizione" << QVariant();
    QTest::newRow("blank text, stored as missing")
        << "DESCRIZION" << V(std::string()) << "Descrizione" << QVariant();
    // Fifty characters fill DESCRIZION without being cut.
    QTest::newRow("s text at its length") << "DESCRIZION" << V(std::string(50, 'x')) << "Descrizione"
                                          << QVariant(QString(50, QLatin1Char('x')));
}

void ImportSequenceTest::cardValue()
{
    QFETCH(QString, field);
    QFETCH(V3Installation::Value, value);
    QFETCH(QString, column);
    QFETCH(QVariant, expected);

    V3Installation inst;
    QVERIFY(importOneCard(inst, {{field.toStdString(), value}}));
    const QVariantList got = inst.column(QStringLiteral("Schede"), column);
    QCOMPARE(got.size(), 1);
    QVERIFY2(sameStored(got.first(), expected), qPrintable(got.first().toString()));
}

void ImportSequenceTest::failures_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QStringList>("logBeforeErrors");
    QTest::addColumn<qint64>("cardsStored");

    // cardsStored is the Schede row count expected afterwards, or -1 when the database must not
    // exist at all.
    QTest::newRow("no card file") << "no cards" << QStringList{} << qint64(0);
    // Cards and journal go in together or not at all: a failure in the journal takes the cards back.
    QTest::newRow("no journal file") << "no journal" << QStringList{"Copiato : 3 Schede vini"} << qint64(0);
    // With no database the run fails before reading the cards, so no count line is logged.
    QTest::newRow("no cellar database") << "no database" << QStringList{} << qint64(-1);
    QTest::newRow("card file lacks a field") << "field missing" << QStringList{} << qint64(0);
    QTest::newRow("damaged journal") << "damaged journal" << QStringList{"Copiato : 3 Schede vini"}
                                     << qint64(0);
    // The third card's expiry, one day past 31 December 9999, fails the whole import and takes
    // back the two cards before it.
    QTest::newRow("card date beyond year 9999") << "far date" << QStringList{} << qint64(0);
    // An empty old-folder string fails like a missing card file.
    QTest::newRow("old folder is empty text") << "empty folder" << QStringList{} << qint64(0);
}

void ImportSequenceTest::failures()
{
    QFETCH(QString, situation);
    QFETCH(QStringList, logBeforeErrors);
    QFETCH(qint64, cardsStored);

    V3Installation inst;
    inst.makeComplete(3, 4);
    inst.writeDocument(QStringLiteral("a.rtf"));
    const QString archive = inst.oldArchive();
    QString oldFolder = inst.oldFolder();
    if (situation == QLatin1String("no cards"))
        QFile::remove(archive + "/sorvena3.d");
    if (situation == QLatin1String("no journal"))
        QFile::remove(archive + "/giornale3.d");
    if (situation == QLatin1String("no database"))
        inst.removeDatabase();
    if (situation == QLatin1String("empty folder"))
        oldFolder.clear();
    if (situation == QLatin1String("field missing")) {
        // A card file with only CODICE lacks the other fields the mapping reads.
        VolgaWriter w;
        w.addTextField("CODICE", 13);
        w.addRecord({std::string("A")});
        inst.writeCards(w);
    }
    if (situation == QLatin1String("damaged journal")) {
        VolgaWriter w = V3Installation::journalWriter();
        // The header promises five records while none are written, so the journal fails after the
        // cards were already copied.
        w.setDeclaredRecordCount(5);
        inst.writeJournal(w);
    }
    if (situation == QLatin1String("far date")) {
        VolgaWriter w = V3Installation::cardWriter();
        V3Installation::addCard(w, {{"CODICE", std::string("1")}});
        V3Installation::addCard(w, {{"CODICE", std::string("2")}});
        V3Installation::addCard(w, {{"CODICE", std::string("3")}, {"SCADENZA", day(9999, 12, 31) + 1}});
        inst.writeCards(w);
    }

    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    ImportSequence seq(log, dialogs);
    // Each failure returns false with an error text, logs only what finished before it plus the
    // failure lines, and closes the database.
    QVERIFY(!seq.run(oldFolder, inst.newFolder()));
    QVERIFY(!seq.lastError().isEmpty());
    QCOMPARE(log.lines, logBeforeErrors + ImportSequence::failureLines());
    QVERIFY(!seq.database().isOpen());
    if (cardsStored < 0) {
        QVERIFY(!inst.databaseExists()); // never created
    } else {
        QCOMPARE(inst.rowCount(QStringLiteral("Schede")), cardsStored);
        QCOMPARE(inst.rowCount(QStringLiteral("Giornale")), 0);
    }
    // Documents are copied only after both tables succeed, so a.rtf never reaches the new archive.
    QVERIFY(!QFile::exists(inst.newArchive() + "/a.rtf"));
}

void ImportSequenceTest::rowRefusedKeepsNoRowBefore()
{
    // A code longer than the cellar column: the database refuses the third row.
    V3Installation inst;
    // The card file is built field by field so CODICE may hold up to 20 characters, more than the
    // cellar column accepts.
    VolgaWriter cards;
    cards.addTextField("CODICE", 20);
    for (const char* name :
         {"DESCRIZION", "ZONA", "ANNO", "GRADI", "PRODUTTORE", "FORNITORE", "GRUPPO", "COMPOSIZIO",
          "TIPOLOGIA", "COLLOCAZ", "DEGUSTAZIO", "NOTE", "REGIONE", "CAPACITA", "INCARTA"})
        cards.addTextField(name, 4);
    for (const char* name : {"QUANTITA", "PREZZOACQ", "PREZZOVEN", "SCORTA", "PREZZOBIC", "RICARICO"})
        cards.addField(name, 'f');
    for (const char* name : {"ULTIMOCARI", "SCADENZA"})
        cards.addField(name, 'd');
    for (const char* name : {"PUNTEGGIO1", "PUNTEGGIO2", "PUNTEGGIO3"})
        cards.addField(name, 'l');
    cards.addRecord({std::string("first")});
    cards.addRecord({std::string("second")});
    // The third code is too long for the cellar, and the fourth is never reached.
    cards.addRecord({std::string("much too long code")});
    cards.addRecord({std::string("fourth")});
    inst.writeCards(cards);
    inst.writeJournal(V3Installation::journalWriter());
    inst.createDatabase();

    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    ImportSequence seq(log, dialogs);
    QVERIFY(!seq.run(inst.oldFolder(), inst.newFolder()));
    QCOMPARE(log.lines, ImportSequence::failureLines());
    // The two rows inserted before the refusal must be gone, so all the rows of a run go in or
    // none do.
    QCOMPARE(inst.column(QStringLiteral("Schede"), QStringLiteral("Codice")), QVariantList{});
}

void ImportSequenceTest::secondRunAppends()
{
    V3Installation inst;
    inst.makeComplete(5, 7);
    inst.writeDocument(QStringLiteral("a.rtf"), "v1");

    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    ImportSequence seq(log, dialogs);
    QVERIFY(seq.run(inst.oldFolder(), inst.newFolder()));
    // The document changes between runs, so the second copy meets an existing file.
    inst.writeDocument(QStringLiteral("a.rtf"), "v2");
    QVERIFY(seq.run(inst.oldFolder(), inst.newFolder()));

    // The second run's count lines read 10 and 14, the rows now in each table after 5 and 7 more
    // were added.
    QCOMPARE(log.lines, successLog(5, 7, 1) + successLog(10, 14, 1));
    // Only the second run found rows, and the question says how many.
    QCOMPARE(dialogs.appendQuestions.size(), 1);
    QVERIFY(dialogs.appendQuestions.first().contains(QStringLiteral("5 schede vini e 7 movimenti")));
    // Row index 5 is the first card of the second run, so appended rows follow the first run's
    // rather than replacing them.
    QCOMPARE(inst.column(QStringLiteral("Schede"), QStringLiteral("Codice")).at(5).toString(),
             QStringLiteral("C1"));
    // The overwrite question is asked once, for a.rtf, and the scripted answer lets v2 replace v1.
    QCOMPARE(dialogs.overwriteQuestions, QStringList{inst.newArchive() + "/a.rtf"});
    QFile doc(inst.newArchive() + "/a.rtf");
    QVERIFY(doc.open(QIODevice::ReadOnly));
    QCOMPARE(doc.readAll(), QByteArray("v2"));
}

void ImportSequenceTest::stoppedImportLeavesTheCellar_data()
{
    // The cards report at 0, 2000, 4000 and 5000 rows, then the journal at 0, 2000 and 3000.
    QTest::addColumn<int>("stopAt");
    // Report 1 is the cards' report at row 0, report 3 the one at 4000 cards, report 6 the
    // journal's at 2000, and report 7 its last, after every movement is in, which still undoes the
    // whole run.
    QTest::newRow("before the first card") << 1;
    QTest::newRow("half-way through the cards") << 3;
    QTest::newRow("half-way through the journal") << 6;
    QTest::newRow("after the last movement") << 7;
}

void ImportSequenceTest::stoppedImportLeavesTheCellar()
{
    QFETCH(int, stopAt);
    V3Installation inst;
    inst.makeComplete(5000, 3000);
    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    ImportSequence seq(log, dialogs);
    // A first full import makes the second one an append, so stopping must restore 5000 and 3000
    // rather than zero.
    QVERIFY(seq.run(inst.oldFolder(), inst.newFolder()));
    // The document is written after the first run, so its absence later shows the stopped run
    // copied nothing.
    inst.writeDocument(QStringLiteral("a.rtf"));
    log.lines.clear();

    // A second import, adding to the first, stopped.
    StopAt stop(stopAt);
    seq.setProgress(&stop);
    QVERIFY(!seq.run(inst.oldFolder(), inst.newFolder()));
    QVERIFY(seq.stopped());
    // The sequence stops at the first false answer and asks no more.
    QCOMPARE(stop.calls, stopAt);
    // The cards' count may come first, as after a failure; the end says nothing was added.
    QCOMPARE(log.lines.mid(log.lines.size() - 2), ImportSequence::stoppedLines());
    // Wherever it stopped, the tables keep exactly the first run's rows.
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), 5000);
    QCOMPARE(inst.rowCount(QStringLiteral("Giornale")), 3000);
    QVERIFY(!QFile::exists(inst.newArchive() + "/a.rtf"));
    QVERIFY(!seq.database().isOpen());

    // Let through, the same import runs to its end.
    seq.setProgress(nullptr);
    // With no progress sink the same object runs to the end and clears its stopped flag, adding a
    // second 5000 cards.
    QVERIFY(seq.run(inst.oldFolder(), inst.newFolder()));
    QVERIFY(!seq.stopped());
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), 10000);
}

void ImportSequenceTest::rowsAlreadyThereRefused_data()
{
    // Rows an interrupted import left behind, in either table.
    QTest::addColumn<QString>("emptied");
    QTest::addColumn<QString>("counts");
    // emptied names a table cleared after the first run; counts is the text the append question
    // must quote.
    QTest::newRow("cards and movements") << QString() << "4 schede vini e 3 movimenti";
    QTest::newRow("cards only") << "Giornale"
                                << "4 schede vini e 0 movimenti";
    QTest::newRow("movements only") << "Schede"
                                    << "0 schede vini e 3 movimenti";
}

void ImportSequenceTest::rowsAlreadyThereRefused()
{
    QFETCH(QString, emptied);
    QFETCH(QString, counts);
    V3Installation inst;
    inst.makeComplete(4, 3);
    inst.writeDocument(QStringLiteral("a.rtf"));
    {
        RecordingObserver log;
        ScriptedCopyDialogs dialogs;
        QVERIFY(ImportSequence(log, dialogs).run(inst.oldFolder(), inst.newFolder()));
        // A first import into an empty cellar asks nothing about appending.
        QVERIFY(dialogs.appendQuestions.isEmpty());
    }
    if (!emptied.isEmpty()) {
        // Only one table is cleared, so the question must still come when the other table alone
        // holds rows.
        inst.connect()->exec(QStringLiteral("DELETE FROM \"%1\"").arg(emptied));
    }
    // Removing the copied document lets the test see whether the refused run copies it again.
    QFile::remove(inst.newArchive() + "/a.rtf");
    const qint64 cards = inst.rowCount(QStringLiteral("Schede"));
    const qint64 movements = inst.rowCount(QStringLiteral("Giornale"));

    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    // The user declines to add to the rows already there.
    dialogs.appendAnswer = false;
    ImportSequence seq(log, dialogs);
    QVERIFY(!seq.run(inst.oldFolder(), inst.newFolder()));
    QVERIFY(seq.refusedToAppend());
    QCOMPARE(dialogs.appendQuestions.size(), 1);
    QVERIFY2(dialogs.appendQuestions.first().contains(counts), qPrintable(dialogs.appendQuestions.first()));
    // Nothing added, nothing copied, and the log says what was found and how to start again.
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), cards);
    QCOMPARE(inst.rowCount(QStringLiteral("Giornale")), movements);
    QVERIFY(!QFile::exists(inst.newArchive() + "/a.rtf"));
    // Three log lines: the first quotes the counts found, and the third tells how to start over,
    // naming newdb --server for a server cellar or the sorvena.mdb file otherwise.
    QCOMPARE(log.lines.size(), 3);
    QVERIFY(log.lines.at(0).contains(counts));
    QVERIFY(log.lines.at(2).contains(QStringLiteral("Per ripartire da capo")));
    QVERIFY(log.lines.at(2).contains(TestCellar::onServer() ? QStringLiteral("newdb --server")
                                                            : QStringLiteral("sorvena.mdb")));
}

void ImportSequenceTest::protectedFiles_data()
{
    QTest::addColumn<QString>("given");     // the sequence's own password
    QTest::addColumn<QStringList>("typed"); // answers of the password dialog
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<int>("invalidShown");

    // A password given to the sequence opens the cards without any prompt.
    QTest::newRow("given password") << "vino" << QStringList{} << true << 0;
    // One wrong answer shows the invalid message once before the right one is tried.
    QTest::newRow("typed right on the second attempt") << "" << QStringList{"x", "vino"} << true << 1;
    // After three wrong answers the sequence gives up: the fourth, right answer is never asked
    // for, and the invalid message follows only the first two.
    QTest::newRow("three wrong typed") << "" << QStringList{"a", "b", "c", "vino"} << false << 2;
    // With no scripted answers the prompt acts as cancelled, and the import fails with no invalid
    // message shown.
    QTest::newRow("dialog cancelled") << "" << QStringList{} << false << 0;
}

void ImportSequenceTest::protectedFiles()
{
    QFETCH(QString, given);
    QFETCH(QStringList, typed);
    QFETCH(bool, succeeds);
    QFETCH(int, invalidShown);

    V3Installation inst;
    VolgaWriter cards = V3Installation::cardWriter();
    V3Installation::addCard(cards, {{"CODICE", std::string("P1")}});
    // Only the card file is protected; the journal has no password.
    cards.setPassword("vino");
    inst.writeCards(cards);
    inst.writeJournal(V3Installation::journalWriter());
    inst.createDatabase();

    std::vector<std::string> answers;
    for (const QString& t : typed)
        answers.push_back(t.toStdString());
    ScriptedPasswordPrompt prompt(answers);
    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    ImportSequence seq(log, dialogs);
    seq.setPasswordPrompt(&prompt);
    seq.setPassword(given.toStdString());
    QCOMPARE(seq.run(inst.oldFolder(), inst.newFolder()), succeeds);
    QCOMPARE(prompt.invalidShown, invalidShown);
    // A failed run leaves no card behind.
    QCOMPARE(inst.rowCount(QStringLiteral("Schede")), succeeds ? 1 : 0);
    if (!succeeds)
        QCOMPARE(log.lines, ImportSequence::failureLines());
}

void ImportSequenceTest::documentsCountedEvenWhenNotCopied()
{
    V3Installation inst;
    inst.makeComplete(1, 1);
    inst.writeDocument(QStringLiteral("a.rtf"));
    inst.writeDocument(QStringLiteral("b.rtf"));
    inst.writeDocument(QStringLiteral("sub/c.rtf")); // subfolders are not taken

    RecordingObserver log;
    ScriptedCopyDialogs dialogs;
    // Refusing to create the archive folder aborts the copy but not the import.
    dialogs.createFolderAnswer = FlyingOpDialogs::Answer::Cancel;
    ImportSequence seq(log, dialogs);
    QVERIFY(seq.run(inst.oldFolder(), inst.newFolder()));
    // The two top-level documents are still counted, though none is copied.
    QCOMPARE(log.lines, successLog(1, 1, 2));
    // The refusal shows TFlyingOp's aborted message once.
    QCOMPARE(dialogs.messages, QStringList{TFlyingOp::abortedMessage()});
    QVERIFY(!QFileInfo::exists(inst.newArchive()));
}

void ImportSequenceTest::joinPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("expected");
    // A trailing slash or backslash is dropped before the name is added, so the root gives
    // /archivi rather than //archivi.
    QTest::newRow("plain") << "/a/b"
                           << "/a/b/archivi";
    QTest::newRow("final slash") << "/a/b/"
                                 << "/a/b/archivi";
    QTest::newRow("final backslash") << "/a/b\\"
                                     << "/a/b/archivi";
    QTest::newRow("root") << "/"
                          << "/archivi";
    QTest::newRow("relative") << "old"
                              << "old/archivi";
}

void ImportSequenceTest::joinPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, expected);
    QCOMPARE(ImportSequence::joinPath(folder, QStringLiteral("archivi")), expected);
}

QTEST_GUILESS_MAIN(ImportSequenceTest)
#include "ImportSequenceTest.moc"
