/*
 * Tests AccessConverter end to end. Each test builds an Access file with the python fixture in a
 * fresh temporary folder, converts it into new/sorvena.mdb or in place, then reads the cellar back
 * through Database with SQL and compares rows, log lines, error texts and folder listings. Failure
 * cases also check that the Access file's SHA-256 is unchanged and that no file is left in the
 * target folder. Child-process paths use shell scripts given to setProgram, and lock cases hold
 * real byte-range locks through the fixture.
 */
#include "AccessConverter.h"
#include "AccessCellarFixture.h"
#include "AccessConversion.h"
#include "AccessFile.h"
#include "AccessTable.h"
#include "CellarSchema.h"
#include "Database.h"
#include "ProgressSink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// The library's own row loop, to check that the test files are read back by it as written.
#include <glib.h>

#include <mdbtools.h>

namespace {
// Returns an empty array for a file that cannot be opened, so a missing file gives the same digest
// before and after a failed conversion.
QByteArray digestOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Hidden and system entries are listed too, so the converter's dot-named temporaries, journals and
// locks show up as leftovers. The expected lists below are written in name order, the order
// entryList returns with QDir's default sorting.
QStringList everyFile(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Rows of a statement over a cellar, each row's values joined by "|".
QStringList rows(const QString& cellar, const QString& sql)
{
    Database db;
    db.setFileName(cellar);
    db.open();
    QStringList out;
    {
        // The braces end the query before db.close(), so no result set is still open on the
        // connection when it closes.
        QSqlQuery q = db.exec(sql);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
    }
    db.close();
    return out;
}
// Stops the conversion once it has heard of a copied row, as a user pressing Stop then would.
struct StopOnceCopying : ProgressSink
{
    // Returns true only while done is 0, so the conversion runs until the first copied row is
    // reported and is then asked to stop. For example, a child's 'P 5 10' gives done 5 and total
    // 10: the answer is false and lastTotal is 10.
    bool step(qint64 done, qint64 total) override
    {
        lastTotal = total;
        return done == 0;
    }
    // Stays -1 until step is called. The stop test needs a positive value to show that a total was
    // reported before the stop.
    qint64 lastTotal = -1;
};
} // namespace

class AccessConverterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void convertsEveryRowAndValue();
    void deletedAndMovedRows_data();
    void deletedAndMovedRows();
    void toleratedTypes();
    void tableOverManyPages();
    void jet3File();
    void jet3FileAsTheLibraryReadsIt();
    void memoOverPages_data();
    void memoOverPages();
    void faults_data();
    void faults();
    void childThatHangsOrCrashes_data();
    void childThatHangsOrCrashes();
    void refusesExistingCellar();
    void stoppedConversionLeavesNothing_data();
    void stoppedConversionLeavesNothing();
    void inPlace_data();
    void inPlace();
    void accessLockFile_data();
    void accessLockFile();
    void staleTemporaries();

private:
    // Returns the path name + ".mdb" inside m_dir, whether or not the fixture could be written.
    QString make(const QString& name, int cards = 20, int movements = 300);
    // Made anew in init for each test. Replacing it destroys the previous QTemporaryDir, which
    // deletes that folder and everything in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void AccessConverterTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Conversions write into the subfolder new, so listing it shows exactly what the converter
    // left behind.
    QDir(m_dir->path()).mkpath(QStringLiteral("new"));
}

QString AccessConverterTest::make(const QString& name, int cards, int movements)
{
    const QString path = m_dir->filePath(name + QStringLiteral(".mdb"));
    QString error;
    // A failed fixture only warns. The path is returned anyway, so the test fails later on the
    // converter's error about a missing or unreadable file.
    if (!AccessCellarFixture::make(name, path, cards, movements, &error))
        qWarning("fixture %s not made: %s", qPrintable(name), qPrintable(error));
    return path;
}

void AccessConverterTest::convertsEveryRowAndValue()
{
    const QString access = make(QStringLiteral("plain"));
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    QStringList log;
    AccessConverter converter;
    // Every log line is collected so the test can look for exact wording and order.
    converter.setLog([&log](const QString& line) { log << line; });
    QVERIFY2(converter.convert(access, cellar), qPrintable(converter.error()));
    QVERIFY(converter.error().isEmpty());
    // Only the cellar is left in new: no temporary, journal or lock file beside it.
    QCOMPARE(everyFile(m_dir->filePath(QStringLiteral("new"))), QStringList{"sorvena.mdb"});

    // IDs kept; numbers to the last bit; days before 1899-12-30 with their time; empty and missing texts,
    // both stored as missing.
    QCOMPARE(
        rows(cellar,
             QStringLiteral("SELECT ID, Codice, Descrizione, Composizione, Quantita, "
                            "Prezzo_Acq, Incarta, Ultimo_carico, Scadenza, Note FROM Schede WHERE ID IN "
                            "(7, 9) ORDER BY ID")),
        (QStringList{
            QStringLiteral("7|8000001|Citt\u00e0 \u20ac 5 \u2013 R\u00f6d|\u4e2d\u6587|"
                           "0.30000000000000004|32.5|1|1899-12-29T06:00:00|1600-02-29T23:59:59|NULL"),
            QStringLiteral(
                "9|NULL|Vino n. 2|Nebbiolo|NULL|9.5|0|1899-12-30T12:00:00|9999-12-31T23:59:59|Nota 2")}));
    // 22 cards with IDs from 7 to 29 show that IDs are kept with their gaps, not renumbered.
    QCOMPARE(rows(cellar, QStringLiteral(
                              "SELECT count(*), min(ID), max(ID), count(Codice), sum(Incarta) FROM Schede")),
             QStringList{"22|7|29|21|11"}); // card 9's empty code is stored as missing
    // 300 movements numbered 1 to 300, 100 of them with Causale 'C'.
    QCOMPARE(
        rows(cellar, QStringLiteral("SELECT count(*), min(ID), max(ID), sum(Causale = 'C') FROM Giornale")),
        QStringList{"300|1|300|100"});
    QCOMPARE(
        rows(cellar, QStringLiteral("SELECT Causale, Data, Codice, Quantita FROM Giornale WHERE ID = 2")),
        QStringList{"S|2001-02-02T00:00:00|8000001|-2"});
    QCOMPARE(rows(cellar, QStringLiteral("SELECT Ricarico FROM Configurazione")), QStringList{"1.8"});
    // The delivered print catalogue stays; the old one is listed in the log.
    QTemporaryDir elsewhere;
    // A fresh cellar made elsewhere supplies the reference rows of Indici and Stampe for the
    // comparison.
    const QString delivered = elsewhere.filePath(QStringLiteral("delivered.mdb"));
    CellarSchema::createDatabase(delivered);
    for (const QString& table : {QStringLiteral("Indici"), QStringLiteral("Stampe")}) {
        const QString all = QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(table);
        QCOMPARE(rows(cellar, all), rows(delivered, all));
    }
    QVERIFY(log.contains(QStringLiteral("Copiato : 22 Schede vini")));
    QVERIFY(log.contains(QStringLiteral("Copiato : 300 Movimenti")));
    QVERIFY(
        log.contains(QStringLiteral("  ID=1, Stampa=\"[STAMPA_SCHEDE]\", Ordine=1, Tracciato=\"schede.frf\", "
                                    "Ordinamento=\"*\", Selezione=\"C\"")));
    // The last two log lines must be exactly the success lines, in order.
    QCOMPARE(log.mid(log.size() - 2), AccessConversion::successLines());
    // The database goes on numbering after the kept IDs.
    Database db;
    db.setFileName(cellar);
    db.open();
    // The new row gets no ID, so the database numbers it. It must follow the largest kept ID: 300
    // kept gives 301.
    db.exec(QStringLiteral("INSERT INTO Giornale (Causale) VALUES ('C')"));
    // next() only checks that the query ran. The value is read below through a fresh connection,
    // after this one is closed.
    QCOMPARE(db.exec(QStringLiteral("SELECT max(ID) FROM Giornale")).next(), true);
    db.close();
    QCOMPARE(rows(cellar, QStringLiteral("SELECT max(ID) FROM Giornale")), QStringList{"301"});
}

void AccessConverterTest::deletedAndMovedRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("logLines");
    // Rows 3 and 5 of the cards deleted (IDs 11, 13), 4 and 6 moved (IDs 12, 14); in the journal
    // rows 0, 10, 299 deleted and 2, 298 moved.
    QTest::newRow("cards") << "Schede"
                           << "7,9,10,11,12,13,14"
                           << "Copiato : 20 Schede vini;Saltate : 2 righe cancellate di Schede;"
                              "Recuperate : 2 righe spostate di Schede (lette dove sono state spostate)";
    QTest::newRow("journal") << "Giornale"
                             << "1,2,3,11,12,298,299,300"
                             << "Copiato : 297 Movimenti;Saltate : 3 righe cancellate di Giornale;"
                                "Recuperate : 2 righe spostate di Giornale (lette dove sono state spostate)";
}

void AccessConverterTest::deletedAndMovedRows()
{
    QFETCH(QString, table);
    QFETCH(QString, ids);
    QFETCH(QString, logLines);
    const QString access = make(QStringLiteral("deleted-moved"));
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    QStringList log;
    AccessConverter converter;
    converter.setLog([&log](const QString& line) { log << line; });
    QVERIFY2(converter.convert(access, cellar), qPrintable(converter.error()));
    QStringList present;
    // One count per ID: 1 when the row is in the cellar, 0 when it is not.
    for (const QString& id : ids.split(QLatin1Char(',')))
        present << rows(cellar, QStringLiteral("SELECT count(*) FROM %1 WHERE ID = %2").arg(table, id));
    // Cards: the deleted IDs 11 and 13 give 0, and the moved 12 and 14 give 1. Journal: deleted
    // rows 0, 10 and 299 are IDs 1, 11 and 300, so those three positions give 0.
    const QString expected = table == QLatin1String("Schede") ? QStringLiteral("1,1,1,0,1,0,1")
                                                              : QStringLiteral("0,1,1,0,1,1,1,0");
    QCOMPARE(present.join(QLatin1Char(',')), expected);
    // Each expected line is checked on its own; the data rows join them with ';'.
    for (const QString& line : logLines.split(QLatin1Char(';')))
        QVERIFY2(log.contains(line), qPrintable(line));
    // A moved row is read whole where it went.
    if (table == QLatin1String("Schede"))
        QCOMPARE(rows(cellar, QStringLiteral("SELECT Codice, Descrizione, Note FROM Schede WHERE ID = 12")),
                 QStringList{"8000005|Vino n. 5|Nota 5"});
}

void AccessConverterTest::toleratedTypes()
{
    // Currency, Single, Integer, Byte and Long where the cellar has floating point; a memo for a text.
    const QString access = make(QStringLiteral("types"));
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    AccessConverter converter;
    QVERIFY2(converter.convert(access, cellar), qPrintable(converter.error()));
    // Each non-floating source must come out as its plain number. For example, Currency 12.3456
    // and Single 0.3 are expected as written, with no widening digits. The memo must be 'Memo è '
    // followed by 90 'x'.
    QCOMPARE(
        rows(cellar,
             QStringLiteral("SELECT Prezzo_Acq, Punti1, Punti2, Punti3, Scorta, Note FROM Schede WHERE "
                            "ID = 7")),
        QStringList{QStringLiteral("12.3456|0.3|-2|200|7|Memo \u00e8 ") + QString(90, QLatin1Char('x'))});
}

void AccessConverterTest::tableOverManyPages()
{
    // Enough rows that the journal's pages need a usage map of the second kind.
    const QString access = make(QStringLiteral("plain"), 20, 40000);
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    AccessConverter converter;
    QVERIFY2(converter.convert(access, cellar), qPrintable(converter.error()));
    // 40000 movements, each ID present once, numbered 1 to 40000, with the quantities summed as
    // the fixture wrote them.
    QCOMPARE(rows(cellar, QStringLiteral(
                              "SELECT count(*), count(DISTINCT ID), max(ID), sum(Quantita) FROM Giornale")),
             QStringList{"40000|40000|40000|53347"});
}

void AccessConverterTest::jet3File()
{
    // Every column type, deleted and moved rows, text in code page 1252, from an Access 97 file.
    const QString access = make(QStringLiteral("jet3-types"));
    // Checks that the fixture really is Jet 3, so the Jet 3 reading path is the one under test.
    QCOMPARE(AccessFile::signatureOf(access), AccessFile::Signature::Jet3);
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    QStringList log;
    AccessConverter converter;
    converter.setLog([&log](const QString& line) { log << line; });
    QVERIFY2(converter.convert(access, cellar), qPrintable(converter.error()));
    // Card 12 is a moved row read where it went. Card 9's empty code is NULL, as in the Jet 4
    // file.
    QCOMPARE(rows(cellar, QStringLiteral(
                              "SELECT ID, Codice, Descrizione, Composizione, Quantita, Prezzo_Acq, Incarta, "
                              "Ultimo_carico, Scadenza, Scorta, Punti1, Punti2, Punti3, Note FROM Schede "
                              "WHERE ID IN (7, 9, 12) ORDER BY ID")),
             (QStringList{
                 QStringLiteral(
                     "7|8000001|Citt\u00e0 \u20ac 5 \u2013 R\u00f6d|Gr\u00fcner \u00abV\u00e9ltliner\u00bb "
                     "\u0152\u2030|0.30000000000000004|12.3456|1|1899-12-29T06:00:00|"
                     "1600-02-29T23:59:59|7|0.3|-2|200|Memo \u00e8 ") +
                     QString(90, QLatin1Char('x')),
                 QStringLiteral(
                     "9|NULL|Vino n. 2|Nebbiolo|NULL|9.5|0|1899-12-30T12:00:00|9999-12-31T23:59:59|6|2|0|1|"
                     "Nota 2"),
                 QStringLiteral("12|8000005|Vino n. 5|Nebbiolo|5|12.5|1|2003-06-06T00:00:00|NULL|6|5|"
                                "0|1|Nota 5")}));
    QCOMPARE(rows(cellar, QStringLiteral("SELECT count(*), min(ID), max(ID) FROM Schede")),
             QStringList{"20|7|29"});
    // 297 movements, that is 300 written less 3 deleted, with 99 of Causale 'C' left.
    QCOMPARE(rows(cellar, QStringLiteral("SELECT count(*), sum(Causale = 'C'), sum(Quantita) FROM Giornale")),
             QStringList{"297|99|399"});
    for (const QString& line :
         {QStringLiteral("Copiato : 20 Schede vini"), QStringLiteral("Copiato : 297 Movimenti"),
          QStringLiteral("Saltate : 3 righe cancellate di Giornale"),
          QStringLiteral("Recuperate : 2 righe spostate di Schede (lette dove sono state spostate)")})
        QVERIFY2(log.contains(line), qPrintable(log.join(QLatin1Char('\n'))));
}

void AccessConverterTest::jet3FileAsTheLibraryReadsIt()
{
    // The test writer's Jet 3 files are what the library itself reads: every text of every card,
    // through the library's own row loop, is what the conversion stored.
    const QString access = make(QStringLiteral("jet3-plain"));
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    AccessConverter converter;
    QVERIFY2(converter.convert(access, cellar), qPrintable(converter.error()));
    const QStringList texts = {"ID",         "Codice",       "Descrizione",  "Composizione",
                               "Produttore", "Collocazione", "Degustazione", "Note"};
    QStringList byLibrary;
    // From here on, the library's own reader reads the same file, independently of AccessTable and
    // the converter.
    MdbHandle* mdb = mdb_open(QFile::encodeName(access).constData(), MDB_NOFLAGS);
    QVERIFY(mdb);
    QVERIFY(mdb_read_catalog(mdb, MDB_TABLE));
    // const_cast only because the library's functions take non-const names.
    MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<gchar*>("Schede"), MDB_TABLE);
    QVERIFY(table);
    mdb_read_columns(table);
    mdb_rewind_table(table);
    // One buffer of MDB_BIND_SIZE bytes per bound column. The library writes each fetched value
    // into it as text, ID included.
    std::vector<std::vector<char>> bound(std::size_t(texts.size()), std::vector<char>(MDB_BIND_SIZE));
    for (int i = 0; i < texts.size(); ++i)
        QVERIFY(mdb_bind_column_by_name(table, const_cast<gchar*>(qPrintable(texts[i])),
                                        bound[std::size_t(i)].data(), nullptr) > 0);
    // Each fetch refills every bound buffer with the next row, until there are no rows left.
    while (mdb_fetch_row(table)) {
        QStringList cells;
        for (const std::vector<char>& b : bound)
            cells << QString::fromUtf8(b.data());
        byLibrary << cells.join(QLatin1Char('|'));
    }
    mdb_free_tabledef(table);
    mdb_close(mdb);
    // The library sees all 22 cards, the same number the cellar holds.
    QCOMPARE(byLibrary.size(), 22);
    // The library gives an empty text for a missing one, which is how the cellar stores both.
    QStringList stored;
    // ifnull maps the cellar's NULL texts to '' so both sides spell a missing text the same way.
    for (const QString& t : texts)
        stored << QStringLiteral("ifnull(%1, '')").arg(t);
    // The lists are compared position by position, so the library's row order must match the
    // cellar's ORDER BY ID.
    QCOMPARE(byLibrary,
             rows(cellar, QStringLiteral("SELECT %1 FROM Schede ORDER BY ID").arg(stored.join(", "))));
    // The first card's code page 1252 text comes through with its accents, guillemets, Œ and ‰
    // intact.
    QVERIFY(
        byLibrary.first().contains(QStringLiteral("Gr\u00fcner \u00abV\u00e9ltliner\u00bb \u0152\u2030")));
}

void AccessConverterTest::memoOverPages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("Jet 4") << "types";
    QTest::newRow("Jet 3") << "jet3-types";
}

void AccessConverterTest::memoOverPages()
{
    // A memo chained over several pages of long values (the cellar has no column for one this long:
    // the "types" files hold it in a column the conversion passes over).
    QFETCH(QString, fixture);
    // AccessTable is used directly, without the converter, because Storia is never copied into the
    // cellar.
    AccessFile file(make(fixture));
    AccessTable cards(file, file.table("Schede"));
    const int id = cards.columnIndex("ID");
    const int story = cards.columnIndex("Storia");
    QVERIFY(story >= 0);
    QString read;
    // read calls the function once per row, with values indexed by column. Only the text of the
    // row whose ID is 10 is kept.
    cards.read([&](const std::vector<AccessValue>& values) {
        if (values[std::size_t(id)].integer == 10)
            read = QString::fromStdString(values[std::size_t(story)].text);
    });
    QString expected;
    // The expected text runs from 'Riga 0 è € – ' to 'Riga 699 è € – ', joined with no separator.
    for (int k = 0; k < 700; ++k)
        expected += QStringLiteral("Riga %1 \u00e8 \u20ac \u2013 ").arg(k);
    QCOMPARE(read, expected);
}

void AccessConverterTest::faults_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("limitMs");
    // Each fault must be reported within 20000 ms; faults allows 5000 ms more on top.
    const int limit = 20000;
    QTest::newRow("journal missing") << "missing-table"
                                     << "has no table Giornale" << limit;
    QTest::newRow("column missing") << "missing-column"
                                    << "table Schede has no column Note" << limit;
    QTest::newRow("column of another type")
        << "wrong-type"
        << "column Prezzo_Acq of table Schede is Text, not a number" << limit;
    QTest::newRow("an ID twice") << "duplicate-id"
                                 << "the ID 7 appears twice" << limit;
    QTest::newRow("unknown movement kind") << "bad-causale"
                                           << "Causale is \"X\"" << limit;
    QTest::newRow("date before year 1") << "bad-date"
                                        << "Scadenza is not a date within the years 1 to 9999" << limit;
    QTest::newRow("date after year 9999") << "late-date"
                                          << "Data is not a date within the years 1 to 9999" << limit;
    QTest::newRow("file cut") << "truncated"
                              << "is truncated or damaged" << limit;
    QTest::newRow("whole pages cut") << "truncated-pages"
                                     << "is damaged" << limit;
    QTest::newRow("page of garbage") << "garbage-page"
                                     << "is damaged" << limit;
    QTest::newRow("row count wrong") << "row-count"
                                     << "declares 305 rows but 300 were found" << limit;
    QTest::newRow("usage map of length 0") << "empty-usage-map"
                                           << "is damaged" << limit;
    // The library loops for ever on it: it is found before the library reads the catalogue.
    QTest::newRow("property record of length 0")
        << "zero-property"
        << "is damaged: the properties of Giornale hold a record of length 0" << limit;
    QTest::newRow("property record of length 0 on a page of long values")
        << "zero-property-page"
        << "is damaged: the properties of Giornale hold a record of length 0" << limit;
    QTest::newRow("Jet 3, property record of length 0")
        << "jet3-zero-property"
        << "is damaged: the properties of Giornale hold a record of length 0" << limit;
    QTest::newRow("Jet 3, file cut") << "jet3-truncated"
                                     << "not a whole number of 2048-byte pages" << limit;
    QTest::newRow("Jet 3, row count wrong") << "jet3-row-count"
                                            << "declares 305 rows but 300 were found" << limit;
    QTest::newRow("not an Access file") << "not-access"
                                        << "is not an Access database" << limit;
    QTest::newRow("newer Access format") << "newer"
                                         << "newer Access format" << limit;
    // An empty fixture means no file is made, so faults points at absent.mdb, which does not
    // exist.
    QTest::newRow("file missing") << ""
                                  << "does not exist" << limit;
}

void AccessConverterTest::faults()
{
    QFETCH(QString, fixture);
    QFETCH(QString, message);
    QFETCH(int, limitMs);
    // Paths are always under m_dir, so the file name in the error can be checked below.
    const QString access = fixture.isEmpty() ? m_dir->filePath(QStringLiteral("absent.mdb")) : make(fixture);
    const QByteArray before = digestOf(access);
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    QStringList log;
    AccessConverter converter;
    converter.setLog([&log](const QString& line) { log << line; });
    // Sets the time limit from the data row, so a fault that loops is cut off rather than hanging
    // the test.
    converter.setTimeLimitMs(limitMs);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!converter.convert(access, cellar));
    QVERIFY2(converter.error().contains(message), qPrintable(converter.error()));
    // The error must name the Access file with the platform's separators.
    QVERIFY2(converter.error().contains(QDir::toNativeSeparators(access)), qPrintable(converter.error()));
    // A fault must end within the limit plus 5 s.
    QVERIFY(timer.elapsed() < limitMs + 5000);
    // Nothing converted is shown, nothing is left behind, the Access file is as it was.
    QVERIFY(log.isEmpty());
    QCOMPARE(everyFile(m_dir->filePath(QStringLiteral("new"))), QStringList());
    QCOMPARE(digestOf(access), before);
}

void AccessConverterTest::childThatHangsOrCrashes_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    // The child writes part of the cellar first, as a real one would have.
    QTest::newRow("hangs") << QByteArray("echo 'L Copiato : 1 Schede vini'; : > \"$2\"; sleep 30")
                           << "could not be read within 1 seconds";
    // With its output closed, the child gives no sign of its own, so only the time limit can end
    // it.
    QTest::newRow("hangs with its output closed")
        << QByteArray("exec >/dev/null; sleep 30") << "could not be read within 1 seconds";
    // Signal 11 is SIGSEGV, and its number must appear in the message.
    QTest::newRow("crashes") << QByteArray(": > \"$2\"; kill -SEGV $$")
                             << "stopped the converter (signal 11)";
    // The text after 'E ' on the child's output must appear in the error.
    QTest::newRow("fails") << QByteArray("echo 'E the reason'; exit 1") << "the reason";
    // A clean exit with no cellar written still counts as a failure.
    QTest::newRow("ends well without a cellar") << QByteArray("exit 0") << "no cellar was written";
}

void AccessConverterTest::childThatHangsOrCrashes()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    const QString access = make(QStringLiteral("plain"));
    AccessConverter converter;
    // The script takes the place of the real converter program for this one conversion.
    converter.setProgram(AccessCellarFixture::script(m_dir->path(), QStringLiteral("child.sh"), body));
    // 1000 ms gives the '1 seconds' wording expected by the hang rows.
    converter.setTimeLimitMs(1000);
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!converter.convert(access, m_dir->filePath(QStringLiteral("new/sorvena.mdb"))));
    QVERIFY2(converter.error().contains(message), qPrintable(converter.error()));
    // Each sleep 30 would pass 10 s, so the child must be killed at the limit, not waited for.
    QVERIFY(timer.elapsed() < 10000);
    // Whatever the child wrote is gone from new.
    QCOMPARE(everyFile(m_dir->filePath(QStringLiteral("new"))), QStringList());
}

void AccessConverterTest::refusesExistingCellar()
{
    const QString access = make(QStringLiteral("plain"));
    const QString cellar = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    // An existing target must be refused and left byte for byte as it was, with nothing added
    // beside it.
    CellarSchema::createDatabase(cellar);
    const QByteArray before = digestOf(cellar);
    AccessConverter converter;
    QVERIFY(!converter.convert(access, cellar));
    QVERIFY(converter.error().contains(QStringLiteral("exists already")));
    QCOMPARE(digestOf(cellar), before);
    QCOMPARE(everyFile(m_dir->filePath(QStringLiteral("new"))), QStringList{"sorvena.mdb"});
}

void AccessConverterTest::stoppedConversionLeavesNothing_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QByteArray>("child"); // empty: the real converter
    QTest::newRow("new cellar") << false << QByteArray();
    QTest::newRow("in place") << true << QByteArray();
    // 'P 5 10' reports 5 of 10 done. StopOnceCopying answers that with a stop while the child is
    // still sleeping.
    QTest::newRow("a child that writes, then works on")
        << false << QByteArray("echo 'P 5 10'; : > \"$2\"; sleep 30");
}

void AccessConverterTest::stoppedConversionLeavesNothing()
{
    QFETCH(bool, inPlace);
    QFETCH(QByteArray, child);
    const QString folder = m_dir->filePath(QStringLiteral("new"));
    QString access = make(QStringLiteral("plain"));
    // In place, the Access file is first moved into new as sorvena.mdb, so the folder starts with
    // that one file.
    if (inPlace) {
        const QString path = QDir(folder).filePath(QStringLiteral("sorvena.mdb"));
        QVERIFY(QFile::rename(access, path));
        access = path;
    }
    const QStringList filesBefore = everyFile(folder);
    const QByteArray before = digestOf(access);
    AccessConverter converter;
    if (!child.isEmpty())
        converter.setProgram(AccessCellarFixture::script(m_dir->path(), QStringLiteral("child.sh"), child));
    StopOnceCopying stop;
    converter.setProgress(&stop);
    QElapsedTimer timer;
    timer.start();
    // The same stop is checked on both paths: a new cellar and a conversion in place.
    const bool converted = inPlace ? converter.convertInPlace(access)
                                   : converter.convert(access, QDir(folder).filePath("sorvena.mdb"));
    QVERIFY(!converted);
    QVERIFY(converter.stopped());
    QVERIFY2(converter.error().contains(QStringLiteral("was stopped: nothing was written")),
             qPrintable(converter.error()));
    // The stop must end the conversion promptly, even with a child that sleeps 30 s.
    QVERIFY(timer.elapsed() < 10000);
    // A positive total shows that progress was reported before the stop.
    QVERIFY(stop.lastTotal > 0);
    // After a stop the folder is exactly as before, and the Access file is unchanged.
    QCOMPARE(everyFile(folder), filesBefore);
    QCOMPARE(digestOf(access), before);
}

void AccessConverterTest::inPlace_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<bool>("keptExists");
    QTest::addColumn<QString>("message"); // empty: converted
    QTest::newRow("converted") << "plain" << false << "";
    QTest::newRow("damaged file left as it was") << "row-count" << false << "declares";
    // A file already at the kept name must not be overwritten; keptOriginalName gives
    // sorvena_access.mdb here.
    QTest::newRow("the name for the original is taken")
        << "plain" << true << "sorvena_access.mdb exists already";
}

void AccessConverterTest::inPlace()
{
    QFETCH(QString, fixture);
    QFETCH(bool, keptExists);
    QFETCH(QString, message);
    const QString folder = m_dir->filePath(QStringLiteral("new"));
    const QString path = QDir(folder).filePath(QStringLiteral("sorvena.mdb"));
    QVERIFY(QFile::rename(make(fixture), path));
    // The name the Access original is moved to by a successful in-place conversion.
    const QString kept = QDir(folder).filePath(AccessConverter::keptOriginalName());
    if (keptExists) {
        QFile other(kept);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("someone else's");
    }
    const QByteArray original = digestOf(path);
    // Empty when kept does not exist, which is the case in every row but the last.
    const QByteArray keptBefore = digestOf(kept);
    AccessConverter converter;
    const bool ok = converter.convertInPlace(path);
    QCOMPARE(ok, message.isEmpty());
    if (!ok) {
        QVERIFY2(converter.error().contains(message), qPrintable(converter.error()));
        QCOMPARE(digestOf(path), original);
        QCOMPARE(digestOf(kept), keptBefore);
        // Only the Access file remains, plus the file that already stood at the kept name.
        QCOMPARE(everyFile(folder).size(), keptExists ? 2 : 1);
        return;
    }
    // The original moves to kept byte for byte, and path now holds a cellar with the 22 cards.
    QCOMPARE(digestOf(kept), original);
    QVERIFY(AccessFile::isAccessFile(kept));
    QVERIFY(!AccessFile::isAccessFile(path));
    QCOMPARE(rows(path, QStringLiteral("SELECT count(*) FROM Schede")), QStringList{"22"});
    QCOMPARE(everyFile(folder), (QStringList{"sorvena.mdb", "sorvena_access.mdb"}));
}

namespace {
// What Access writes into its lock file: one 64-byte record per user, computer then user name.
QByteArray accessLockRecord()
{
    // 32 bytes of computer name, then 32 of user name, each padded with NUL: one 64-byte record.
    QByteArray record =
        QByteArray("CANTINA-PC").leftJustified(32, '\0') + QByteArray("Admin").leftJustified(32, '\0');
    return record;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failing QVERIFY here returns only from this helper. The failure is recorded and the
    // calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

void AccessConverterTest::accessLockFile_data()
{
    // lock tells the kind of .ldb file made beside the Access file.
    QTest::addColumn<QString>("lock"); // "left", "held" (a lock on the lock file), "own" (our marker, ended)
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<bool>("accepted");   // the user said Access is closed
    QTest::addColumn<QString>("message"); // empty: converted
    // A lock file left beside the file: in place, the conversion is refused until the user accepts
    // that Access is closed.
    QTest::newRow("in place, lock file left") << "left" << true << false << "Access may still have";
    QTest::newRow("in place, lock file left, Access closed") << "left" << true << true << "";
    // A held lock refuses the conversion even when the user has accepted.
    QTest::newRow("in place, Access holds the lock")
        << "held" << true << true << "is open in another program";
    // A marker of our own programs that ended needs no acceptance.
    QTest::newRow("in place, marker of our programs that ended") << "own" << true << false << "";
    // A copy leaves the original alone, so a lock file that is only left behind just gives a
    // warning.
    QTest::newRow("copy, lock file left") << "left" << false << false << "";
    QTest::newRow("copy, Access holds the lock") << "held" << false << false << "is open in another program";
}

void AccessConverterTest::accessLockFile()
{
    QFETCH(QString, lock);
    QFETCH(bool, inPlace);
    QFETCH(bool, accepted);
    QFETCH(QString, message);
    // The Access file sits in a separate folder, old, so its side and the target folder new are
    // checked apart.
    const QString folder = m_dir->filePath(QStringLiteral("old"));
    QVERIFY(QDir().mkpath(folder));
    const QString access = QDir(folder).filePath(QStringLiteral("sorvena.mdb"));
    QVERIFY(QFile::rename(make(QStringLiteral("plain")), access));
    const QString ldb = QDir(folder).filePath(QStringLiteral("sorvena.ldb"));
    QByteArray lockBytes =
        lock == QLatin1String("own") ? QByteArray("999999999 Sorvena\n") : accessLockRecord();
    writeFile(ldb, lockBytes);
    int held = -1;
    if (lock == QLatin1String("held")) {
        // A write lock on the .ldb, the way Access holds it while the file is open.
        held = AccessCellarFixture::holdAccessLock(ldb, true);
        QVERIFY(held >= 0);
    }
    const QByteArray original = digestOf(access);
    QStringList log;
    AccessConverter converter;
    converter.setLog([&log](const QString& line) { log << line; });
    converter.setLockFileAccepted(accepted);
    const QString copy = m_dir->filePath(QStringLiteral("new/sorvena.mdb"));
    const bool ok = inPlace ? converter.convertInPlace(access) : converter.convert(access, copy);
    // Closed right after the conversion, so the lock is gone before the checks and before the
    // folder is deleted.
    if (held >= 0)
        ::close(held);
    QCOMPARE(ok, message.isEmpty());
    if (!ok) {
        QVERIFY2(converter.error().contains(message), qPrintable(converter.error()));
        QVERIFY2(converter.error().contains(QDir::toNativeSeparators(access)), qPrintable(converter.error()));
        // On refusal, both the .mdb and the .ldb stay unchanged and new stays empty.
        QCOMPARE(everyFile(folder), (QStringList{"sorvena.ldb", "sorvena.mdb"}));
        QCOMPARE(digestOf(access), original);
        QCOMPARE(everyFile(m_dir->filePath(QStringLiteral("new"))), QStringList());
        return;
    }
    if (!inPlace) {
        // The original is not touched: a copy is made, with a word about the lock file in the log.
        QCOMPARE(everyFile(folder), (QStringList{"sorvena.ldb", "sorvena.mdb"}));
        // The warning about the lock file must be the first log line.
        QVERIFY2(log.first().startsWith(QStringLiteral("Attenzione : c'\u00e8 il file di blocco di Access ")),
                 qPrintable(log.first()));
        return;
    }
    // In place, the Access path now holds the cellar.
    QVERIFY(!AccessFile::isAccessFile(access));
    if (lock == QLatin1String("own")) {
        // Our own marker .ldb keeps its name beside the new cellar.
        QCOMPARE(everyFile(folder), (QStringList{"sorvena.ldb", "sorvena.mdb", "sorvena_access.mdb"}));
        return;
    }
    // The lock file goes with the original, never deleted.
    QCOMPARE(everyFile(folder), (QStringList{"sorvena.mdb", "sorvena_access.ldb", "sorvena_access.mdb"}));
    // The kept .ldb must still hold exactly the bytes written before the conversion.
    QFile kept(QDir(folder).filePath(QStringLiteral("sorvena_access.ldb")));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), lockBytes);
}

void AccessConverterTest::staleTemporaries()
{
    // A conversion killed outright left its temporary files; one of a conversion still running (this
    // process) and a file of another name stay.
    QProcess gone;
    // Starting and reaping true gives the id of a process known to have ended.
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    const QString folder = m_dir->filePath(QStringLiteral("new"));
    // Named like a converter temporary of that ended process; its -journal and .ldb.lock
    // companions are made below.
    const QString stale = QStringLiteral(".sorvena-convert-%1-0123abcd.mdb").arg(deadPid);
    // The same pattern with this process's id, so it counts as a conversion still running and must
    // stay.
    const QString running =
        QStringLiteral(".sorvena-convert-%1-89abcdef.mdb").arg(QCoreApplication::applicationPid());
    for (const QString& name :
         {stale, stale + QStringLiteral("-journal"), stale + QStringLiteral(".ldb.lock"), running,
          QStringLiteral(".sorvena-convert-notes.txt")})
        writeFile(QDir(folder).filePath(name), "half");
    QStringList log;
    AccessConverter converter;
    converter.setLog([&log](const QString& line) { log << line; });
    QVERIFY2(converter.convert(make(QStringLiteral("plain")),
                               QDir(folder).filePath(QStringLiteral("sorvena.mdb"))),
             qPrintable(converter.error()));
    // Only the ended process's three files were removed.
    QCOMPARE(everyFile(folder), (QStringList{running, QStringLiteral(".sorvena-convert-notes.txt"),
                                             QStringLiteral("sorvena.mdb")}));
    // The first log line reports the removed temporary by its full native path.
    QCOMPARE(log.first(), QStringLiteral("Rimosso %1, lasciato da una conversione interrotta")
                              .arg(QDir::toNativeSeparators(QDir(folder).filePath(stale))));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(AccessConverterTest)
#include "AccessConverterTest.moc"
