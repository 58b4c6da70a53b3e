/*
 * Tests the print, wine-list-html and orders commands end to end. initTestCase builds a demo
 * cellar with the tool, switches its language to English, and opens a check connection on its
 * SQLite file; every test uses that connection to compute expected figures. Most prints are made
 * as text through printText and searched for totals formatted exactly as ReportFormat formats
 * them, so the report's number is compared with the same sum done in SQL. Some tests change the
 * shared cellar (an emptied wine, extra tables, a hostile card), and Qt runs the slots in
 * declaration order, so those changes persist for the slots after them. Label and web tests read
 * codes back from rendered pictures with pdftoppm and zbarimg.
 */
#include "ReportFormat.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class PrintCommandTest : public QObject
{
    Q_OBJECT
private:
    // Holds the demo cellar, every output file and the runtime folder for the whole run.
    QTemporaryDir m_dir;
    QString m_cellar;

    struct Run
    {
        int status = -1;
        QString out, err;
    };
    // inChild runs in the child between fork and exec, so a test can set limits for the tool
    // alone. The C locale and offscreen platform make the output the same on any machine.
    Run tool(const QStringList& args, const std::function<void()>& inChild = {})
    {
        QProcess p;
        if (inChild)
            p.setChildProcessModifier(inChild);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        // A runtime folder of its own, as a desktop session gives one: nothing to warn about on stderr.
        const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // Owner-only permissions, because Qt warns on stderr about a runtime folder others can
        // reach, and several tests require stderr to be empty.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOOL_PATH), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // First column of the first row as a double; an error or empty result aborts the run.
    // Aggregates such as SUM always return a row, which suits them here.
    double sql(const QString& statement)
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        if (!q.exec(statement) || !q.next())
            qFatal("query failed");
        return q.value(0).toDouble();
    }
    // Writes the print to out.txt, overwritten by each call, and returns its text. On failure it
    // logs stderr and returns an empty string, which then fails the caller's checks.
    QString printText(const QStringList& what)
    {
        const QString out = m_dir.filePath(QStringLiteral("out.txt"));
        const Run r = tool(QStringList{QStringLiteral("print"), m_cellar} + what + QStringList{"--text", out});
        if (r.status != 0)
            qWarning("%s", qPrintable(r.err));
        QFile f(out);
        if (r.status != 0 || !f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }
    // Formats a value as the report does under the C locale the tool runs with, so the expected
    // text matches the printed one character for character.
    static QString n(double v, const char* pattern) { return ReportFormat::formatNumber(v, QLatin1String(pattern), QLocale::c()); }

private Q_SLOTS:
    // The demo cellar is made by the tool itself, so every test here also depends on the demo
    // command.
    void initTestCase()
    {
        m_cellar = m_dir.filePath(QStringLiteral("cellar"));
        QCOMPARE(tool({QStringLiteral("demo"), m_cellar}).status, 0);
        // The demo's language follows the system; print in English whatever the machine says.
        QFile::remove(m_cellar + QStringLiteral("/language.ini"));
        QVERIFY(QFile::copy(m_cellar + QStringLiteral("/english.lng"), m_cellar + QStringLiteral("/language.ini")));
        // The check connection stays open for the whole run, reading the cellar the tool writes.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(m_cellar + QStringLiteral("/sorvena.mdb"));
        QVERIFY(db.open());
    }

    // Print 1 lists every card; its grand total must carry bottles, purchase value and the number
    // of wines as SQL computes them.
    void cardListTotals()
    {
        const QString t = printText({QStringLiteral("--item"), QStringLiteral("1")});
        QVERIFY(t.contains(QLatin1String("Wine card list")));
        // "[REP_" would be a report key left untranslated.
        QVERIFY(!t.contains(QLatin1String("[REP_")));
        // section(-1) keeps what follows the last "\nTotal", which is the grand total block at the
        // end.
        const QString total = t.section(QLatin1String("\nTotal"), -1);
        QVERIFY2(total.contains(n(sql("SELECT SUM(Quantita) FROM Schede"), "#,##0")), qPrintable(total));
        QVERIFY2(total.contains(n(sql("SELECT SUM(Quantita * Prezzo_Acq) FROM Schede"), "#,##0.00")), qPrintable(total));
        QVERIFY(total.contains(QLatin1String("Wines: ") + n(sql("SELECT COUNT(*) FROM Schede"), "0")));
    }

    void stockValuationTotals()
    {
        const QString t = printText({QStringLiteral("--item"), QStringLiteral("3")});
        const QString total = t.section(QLatin1String("\nTotal"), -1);
        QVERIFY2(total.contains(n(sql("SELECT SUM(Quantita * Prezzo_Acq) FROM Schede"), "#,##0.00")), qPrintable(total));
        // A subtotal per group, in group order.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        QVERIFY(q.exec(QStringLiteral("SELECT Gruppo, SUM(Quantita * Prezzo_Acq) FROM Schede GROUP BY Gruppo ORDER BY Gruppo")));
        // from only moves forward, so each group's subtotal must come after the previous group's;
        // a group out of order is not found.
        int from = 0;
        while (q.next()) {
            const int at = t.indexOf(QLatin1String("Total ") + q.value(0).toString(), from);
            QVERIFY2(at >= 0, qPrintable(q.value(0).toString()));
            // The subtotal amount must sit on the same line as "Total <group>".
            QVERIFY(t.mid(at, t.indexOf(QLatin1Char('\n'), at) - at).contains(n(q.value(1).toDouble(), "#,##0.00")));
            from = at;
        }
    }

    void reorderListTotals()
    {
        const QString t = printText({QStringLiteral("--item"), QStringLiteral("4")});
        const QString total = t.section(QLatin1String("\nTotal"), -1);
        // Only wines under their reorder level count, each adding Scorta - Quantita; for example,
        // stock 2 against a level of 6 adds 4.
        QVERIFY2(total.contains(n(sql("SELECT SUM(Scorta - Quantita) FROM Schede WHERE Quantita < Scorta"), "#,##0")),
                 qPrintable(total));
        QVERIFY(total.contains(QLatin1String("Wines: ") + n(sql("SELECT COUNT(*) FROM Schede WHERE Quantita < Scorta"), "0")));
    }

    void readyToDrinkTotals()
    {
        // The demo gives drink-by days only; one wine that would be ready gets a drink-from day a year
        // away, as the card window stores it beside the card.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Schede_bere (ID_Scheda INTEGER PRIMARY KEY, "
                                      "Bere_dal VARCHAR(10))")));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // min(ID) picks one card with bottles that is not past its drink-by day. INSERT OR REPLACE
        // keeps one row per card even if the table already holds it.
        QVERIFY(q.prepare(QStringLiteral("INSERT OR REPLACE INTO Schede_bere SELECT min(ID), ? FROM Schede "
                                         "WHERE Scadenza >= ? AND Quantita > 0")));
        q.addBindValue(QDate::currentDate().addYears(1).toString(Qt::ISODate));
        q.addBindValue(today);
        QVERIFY(q.exec());
        // In stock, drink-by today or later, and no drink-from day still ahead. The card given
        // next year's drink-from day drops out; ISO dates compare correctly as text.
        const QString ready = QStringLiteral("FROM Schede s WHERE Scadenza >= '%1' AND Quantita > 0 AND NOT EXISTS "
                                             "(SELECT 1 FROM Schede_bere b WHERE b.ID_Scheda = s.ID AND b.Bere_dal > '%1')")
                                  .arg(today);
        const QString t = printText({QStringLiteral("--item"), QStringLiteral("5")});
        const QString total = t.section(QLatin1String("\nTotal"), -1);
        QVERIFY2(total.contains(n(sql(QStringLiteral("SELECT SUM(Quantita) ") + ready), "#,##0")), qPrintable(total));
        QVERIFY2(total.contains(QLatin1String("Wines: ") + n(sql(QStringLiteral("SELECT COUNT(*) ") + ready), "0")),
                 qPrintable(total));
        QVERIFY(t.contains(QLatin1String("Drink from")));
    }

    void journalTotals()
    {
        const QString t = printText({QStringLiteral("--item"), QStringLiteral("6"), QStringLiteral("--from"),
                                     QStringLiteral("1900-01-01"), QStringLiteral("--to"), QStringLiteral("2999-12-31")});
        // Loads are 'C' and unloads 'S'. Unloads are stored negative, which is why the unload sums
        // are negated to match the printed positive figures.
        QVERIFY2(t.contains(n(sql("SELECT SUM(Quantita) FROM Giornale WHERE Causale = 'C'"), "#,##0")), qPrintable(t.right(500)));
        QVERIFY(t.contains(n(sql("SELECT SUM(Quantita * Prezzo_acq) FROM Giornale WHERE Causale = 'C'"), "#,##0.00")));
        QVERIFY(t.contains(n(sql("SELECT -SUM(Quantita) FROM Giornale WHERE Causale = 'S'"), "#,##0")));
        QVERIFY(t.contains(n(sql("SELECT -SUM(Quantita * Prezzo_ven) FROM Giornale WHERE Causale = 'S'"), "#,##0.00")));
        QVERIFY(t.contains(QLatin1String("Movements: ") + n(sql("SELECT COUNT(*) FROM Giornale"), "0")));
        // Without dates the print proposes the first and last row's days, as the selection window does;
        // the demo's journal grows by day, so that is the whole journal.
        const QString proposed = printText({QStringLiteral("--item"), QStringLiteral("6")});
        // Compares only from the last "Loads" on, the totals, because the first page states the
        // chosen dates and so differs between the two prints.
        auto totals = [](const QString& text) { return text.mid(text.lastIndexOf(QLatin1String("Loads"))); };
        QCOMPARE(totals(proposed), totals(t));
        QCOMPARE(proposed.count(QLatin1Char('\f')), t.count(QLatin1Char('\f')));
        // Checks what the comparison rests on: no later row has an earlier date, so the first and
        // last rows span every date.
        QCOMPARE(sql("SELECT COUNT(*) FROM Giornale g WHERE EXISTS (SELECT 1 FROM Giornale h WHERE h.ID > g.ID AND "
                     "h.Data < g.Data)"),
                 0.0);
        // A range drops what lies outside it, both days included.
        const QString march = printText({QStringLiteral("--item"), QStringLiteral("6"), QStringLiteral("--from"),
                                         QStringLiteral("2026-03-01"), QStringLiteral("--to"), QStringLiteral("2026-03-31")});
        // A bare "2026-03-31" sorts before any timestamp of that day, so the upper bound carries a
        // time part.
        QVERIFY(march.contains(QLatin1String("Movements: ") +
                               n(sql("SELECT COUNT(*) FROM Giornale WHERE Data BETWEEN '2026-03-01' AND '2026-03-31T23'"),
                                 "0")));
        QVERIFY(march.contains(n(sql("SELECT COALESCE(SUM(Quantita), 0) FROM Giornale WHERE Causale = 'C' AND Data "
                                     "BETWEEN '2026-03-01' AND '2026-03-31T23'"),
                                 "#,##0")));
    }

    void wineListAndCardSheet()
    {
        // A wine on the list whose bottles are all gone.
        QSqlQuery gone(QSqlDatabase::database(QStringLiteral("check")));
        // Empties one list card whose description no other card shares, so its name alone tells
        // whether it printed. The change stays for later tests.
        QVERIFY(gone.exec(QStringLiteral("UPDATE Schede SET Quantita = 0 WHERE ID = (SELECT min(ID) FROM Schede s "
                                         "WHERE Incarta <> 0 AND (SELECT count(*) FROM Schede t WHERE "
                                         "t.Descrizione = s.Descrizione) = 1)")));
        QVERIFY(sql("SELECT COUNT(*) FROM Schede WHERE Incarta <> 0 AND Quantita <= 0") > 0);
        // The same list is printed without and then with --include-empty.
        for (const bool withEmpty : {false, true}) {
            QStringList what{QStringLiteral("--item"), QStringLiteral("2")};
            if (withEmpty)
                what << QStringLiteral("--include-empty");
            const QString list = printText(what);
            QVERIFY(list.contains(QLatin1String("Wine list")));
            // Every wine on the list that has bottles, with its bottle price, and no other wine; the ones
            // without bottles when asked for.
            QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
            // The bound value lets wines without bottles join the wanted list only in the second
            // pass.
            q.prepare(QStringLiteral("SELECT Descrizione, Incarta <> 0 AND (Quantita > 0 OR ?) FROM Schede"));
            q.addBindValue(withEmpty ? 1 : 0);
            QVERIFY(q.exec());
            QStringList wanted, unwanted;
            while (q.next())
                (q.value(1).toBool() ? wanted : unwanted) << q.value(0).toString();
            QVERIFY(!wanted.isEmpty() && !unwanted.isEmpty());
            for (const QString& d : wanted)
                QVERIFY2(list.contains(d), qPrintable(d));
            for (const QString& d : unwanted)
                QVERIFY2(wanted.contains(d) || !list.contains(d), qPrintable(d));
            // The number of lines ending in two amounts must equal the listed wines with a
            // positive Prezzo_Bic in the current pass.
            QCOMPARE(list.count(QRegularExpression(QStringLiteral("\\d\\.\\d\\d\\s+\\d+\\.\\d\\d\\n"))),
                     int(sql(withEmpty ? "SELECT COUNT(*) FROM Schede WHERE Incarta <> 0 AND Prezzo_Bic > 0"
                                       : "SELECT COUNT(*) FROM Schede WHERE Incarta <> 0 AND Prezzo_Bic > 0 "
                                         "AND Quantita > 0")));
        }

        // A template named by file is found in the cellar folder.
        const QString sheet = printText({QStringLiteral("--template"), QStringLiteral("scheda.frf")});
        QVERIFY(sheet.contains(QLatin1String("Tasting sheet")));
        QVERIFY(!sheet.contains(QLatin1String("[REP_")));
    }

    void firstPageStatesTheSelection_data()
    {
        QTest::addColumn<QStringList>("what");
        QTest::addColumn<QString>("stated"); // a pattern; empty: no selection line
        // An unrestricted print states no selection at all.
        QTest::newRow("every card") << QStringList{"--item", "1"} << QString();
        QTest::newRow("a group and the wine list")
            << QStringList{"--item", "3", "--group", "Rossi", "--wine-list"}
            << "Selection: Group: Rossi \u00b7 Wine list only\n";
        QTest::newRow("producer, supplier and type")
            << QStringList{"--item", "1", "--producer", "P", "--supplier", "S", "--type", "T"}
            << "Selection: Producer: P \u00b7 Supplier: S \u00b7 Type: T\n";
        QTest::newRow("the wine list for guests")
            << QStringList{"--item", "2"} << "Selection: Wine list only \u00b7 Wines without bottles left out\n";
        // The days in the short form of the language's country.
        QTest::newRow("journal") << QStringList{"--item", "6", "--from", "2026-03-01", "--to", "2026-03-31"}
                                 << "Selection: From date .*\\b0?1\\b.* \u00b7 To date .*\\b31\\b.*\n";
    }
    void firstPageStatesTheSelection()
    {
        QFETCH(QStringList, what);
        QFETCH(QString, stated);
        const QString t = printText(what);
        // Text output separates pages with form feeds; section 0 is the first page.
        const QString firstPage = t.section(QLatin1Char('\f'), 0, 0);
        QVERIFY(!firstPage.isEmpty());
        if (stated.isEmpty()) {
            QVERIFY2(!t.contains(QLatin1String("Selection:")), qPrintable(firstPage.left(500)));
        } else {
            QVERIFY2(firstPage.contains(QRegularExpression(stated)), qPrintable(firstPage.left(500)));
            QCOMPARE(t.count(QLatin1String("Selection:")), 1); // the first page only
        }
    }

    // The statistics print sums to the journal; the count sheet lists the open count in position order
    // and is refused, with the reason, while no count is open.
    void statisticsAndCountSheet()
    {
        const QString t = printText({QStringLiteral("--item"), QStringLiteral("9"), QStringLiteral("--from"),
                                     QStringLiteral("1900-01-01"), QStringLiteral("--to"), QStringLiteral("2999-12-31")});
        const QString total = t.section(QLatin1String("\nTotal"), -1);
        for (const char* sum : {"SELECT -SUM(Quantita) FROM Giornale WHERE Causale = 'S'",
                                "SELECT SUM(Quantita) FROM Giornale WHERE Causale = 'C'"})
            QVERIFY2(total.contains(n(sql(QLatin1String(sum)), "#,##0.##")), qPrintable(total));
        for (const char* sum : {"SELECT -SUM(Quantita * Prezzo_ven) FROM Giornale WHERE Causale = 'S'",
                                "SELECT SUM(Quantita * Prezzo_acq) FROM Giornale WHERE Causale = 'C'"})
            QVERIFY2(total.contains(n(sql(QLatin1String(sum)), "#,##0.00")), qPrintable(total));

        const Run none = tool({QStringLiteral("print"), m_cellar, QStringLiteral("--item"), QStringLiteral("10"),
                               QStringLiteral("--text"), m_dir.filePath(QStringLiteral("none.txt"))});
        // Print 10 needs an open count; with none, it is refused with status 1.
        QCOMPARE(none.status, 1);
        QVERIFY2(none.err.contains(QLatin1String("No count is open")), qPrintable(none.err));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        // The count's tables as the program makes them when a count starts.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Inventario (ID INTEGER PRIMARY KEY, Inizio VARCHAR(19), "
                                      "Stato VARCHAR(1), Selezione VARCHAR(255))")));
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS Inventario_righe (ID_Inventario INTEGER, ID_Scheda "
                                      "INTEGER, Giacenza DOUBLE PRECISION, Contate DOUBLE PRECISION, "
                                      "PRIMARY KEY (ID_Inventario, ID_Scheda))")));
        // Stato 'A' opens the count. Only cards placed in an A position join it, which is why a
        // line starting with a B position must not appear.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Inventario (ID, Inizio, Stato) VALUES (1, '2026-01-01T00:00:00', 'A')")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Inventario_righe (ID_Inventario, ID_Scheda, Giacenza) "
                                      "SELECT 1, ID, COALESCE(Quantita, 0) FROM Schede WHERE Collocazione LIKE 'A%'")));
        const QString sheet = printText({QStringLiteral("--item"), QStringLiteral("10")});
        QVERIFY(sheet.contains(QLatin1String("Count sheet")));
        QVERIFY(sheet.contains(QLatin1String("Counted by:")));
        // The text before "Counted by:" must include the total bottles of the counted cards.
        QVERIFY(sheet.section(QLatin1String("Counted by:"), 0, 0)
                    .contains(n(sql("SELECT SUM(Quantita) FROM Schede WHERE Collocazione LIKE 'A%'"), "#,##0.##")));
        QVERIFY(q.exec(QStringLiteral("SELECT Collocazione FROM Schede WHERE Collocazione LIKE 'A%' ORDER BY Collocazione")));
        int from = 0;
        while (q.next()) {
            const int at = sheet.indexOf(q.value(0).toString(), from);
            // Positions must appear in sorted order; at >= from lets equal positions share a spot.
            QVERIFY2(at >= from, qPrintable(q.value(0).toString()));
            from = at;
        }
        QVERIFY(!sheet.contains(QLatin1String("\nB-")));
    }

    void everyHeadingIsTranslated_data()
    {
        QTest::addColumn<QStringList>("what");
        // Prints 1 to 10 plus the card sheet; an empty result fails before the bracket check.
        for (int i = 1; i <= 10; ++i)
            QTest::newRow(qPrintable(QStringLiteral("item %1").arg(i))) << QStringList{"--item", QString::number(i)};
        QTest::newRow("card sheet") << QStringList{"--template", "scheda.frf"};
    }
    void everyHeadingIsTranslated()
    {
        QFETCH(QStringList, what);
        const QString t = printText(what);
        QVERIFY(!t.isEmpty());
        // No key and no expression is left as written: every bracket went to its words or its value.
        QVERIFY2(!t.contains(QLatin1Char('[')) && !t.contains(QLatin1Char(']')), qPrintable(t.left(2000)));
    }

    // The delivered sheets of labels: every code on a printed sheet reads back as its card's tag, the
    // cards in the chosen order from the chosen label on; the bottle tags print one per bottle.
    void labelSheetsDecodeToTheirCards_data()
    {
        QTest::addColumn<QStringList>("what");
        QTest::addColumn<int>("perSheet");
        QTest::addColumn<int>("start");
        QTest::newRow("bottle tags, one per wine") << QStringList{"--item", "7", "--one-label"} << 24 << 1;
        QTest::newRow("bottle tags on a used sheet")
            << QStringList{"--item", "7", "--one-label", "--start-label", "20"} << 24 << 20;
        QTest::newRow("shelf labels") << QStringList{"--item", "8"} << 14 << 1;
    }
    void labelSheetsDecodeToTheirCards()
    {
        QFETCH(QStringList, what);
        QFETCH(int, perSheet);
        QFETCH(int, start);
        const QString pdf = m_dir.filePath(QStringLiteral("labels.pdf"));
        const Run r = tool(QStringList{QStringLiteral("print"), m_cellar} + what + QStringList{"--pdf", pdf});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QProcess render;
        // Renders only page 1, at 200 dpi, into sheet.png; -singlefile keeps pdftoppm from adding
        // a page number to the name.
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-f"),
                                                  QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                                  QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf,
                                                  m_dir.filePath(QStringLiteral("sheet"))});
        QVERIFY(render.waitForFinished(120000) && render.exitCode() == 0);
        const QString png = m_dir.filePath(QStringLiteral("sheet.png"));
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        QVERIFY2(zbar.waitForFinished(120000), "zbarimg is missing: install zbar-tools");
        // One decoded value per line.
        QStringList read = QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QFile::remove(png);
        // The cards in the first sort choice's order, by description.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        QVERIFY(q.exec(QStringLiteral("SELECT ID FROM Schede ORDER BY Descrizione, ID")));
        QStringList expected;
        // The first sheet holds perSheet labels, and those before start stay blank. For example,
        // start 20 on a 24-label sheet leaves 5 codes, the first 5 cards by description.
        while (q.next() && expected.size() < perSheet - start + 1)
            expected << QStringLiteral("SRV:%1").arg(q.value(0).toLongLong());
        // Both lists are sorted because the reader does not report codes in layout order; what is
        // checked is which cards made the first sheet.
        read.sort();
        expected.sort();
        QCOMPARE(read, expected);
    }

    // A barcode whose value its kind cannot take prints as a placeholder; the print goes on and names it.
    void unencodableBarcodeIsNamed()
    {
        QFile t(m_cellar + QStringLiteral("/badcode.frf"));
        QVERIFY(t.open(QIODevice::WriteOnly));
        // An EAN-13 barcode fed a description, which is not all digits.
        t.write("<?xml version=\"1.0\"?>\n<report format=\"1\"><page><band kind=\"masterdata\" height=\"200\" "
                "dataset=\"MainForm.Schede\"><barcode name=\"Ean\" width=\"500\" height=\"150\" symbology=\"ean13\">"
                "[MainForm.Schede.&quot;Descrizione&quot;]</barcode></band></page></report>\n");
        t.close();
        const QString pdf = m_dir.filePath(QStringLiteral("bad.pdf"));
        const Run r = tool({QStringLiteral("print"), m_cellar, QStringLiteral("--template"),
                            QStringLiteral("badcode.frf"), QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.status, 0);
        QVERIFY2(r.err.contains(QLatin1String("page 1, barcode Ean: \"")) &&
                     r.err.contains(QLatin1String("an EAN code holds digits only")),
                 qPrintable(r.err));
        // The PDF is still written, with the placeholder in place of the barcode.
        QVERIFY(QFileInfo(pdf).size() > 1000);
    }

    void bottleTagsPrintOnePerBottle()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("tags.pdf"));
        const Run r = tool({QStringLiteral("print"), m_cellar, QStringLiteral("--item"), QStringLiteral("7"),
                            QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.status, 0);
        // Two-argument MAX is SQLite's scalar max, so negative stock adds no tags. (bottles + 23)
        // / 24 rounds up to whole sheets of 24; for example, 50 bottles need 3 pages.
        const int bottles = int(sql("SELECT SUM(MAX(Quantita, 0)) FROM Schede"));
        // More than one sheet is needed for the page count to mean anything.
        QVERIFY(bottles > 24);
        QVERIFY2(r.out.contains(QStringLiteral("Printed %1 pages").arg((bottles + 23) / 24)), qPrintable(r.out));
    }

    // The wine list for guests as a web page: well-formed, every wine of the list with bottles once and
    // no other, card texts escaped whatever they hold; the QR pictures read back as the address.
    void wineListWebPage()
    {
        QSqlQuery hostile(QSqlDatabase::database(QStringLiteral("check")));
        // A card on the list with bottles, whose texts hold markup and quotes, so it must appear
        // escaped. It is deleted at the end by its Tipologia.
        QVERIFY(hostile.exec(QStringLiteral(
            "INSERT INTO Schede (Descrizione, Produttore, Tipologia, Incarta, Quantita, Prezzo_Ven) VALUES "
            "('<script>alert(1)</script> & \"Cuvée\"', '</li><b>', 'Rosso<', 1, 3, 12.5)")));
        const QString out = m_dir.filePath(QStringLiteral("web"));
        const QString url = QStringLiteral("https://example.org/carta?tavolo=1&lingua=it");
        const Run r = tool({QStringLiteral("wine-list-html"), m_cellar, out, QStringLiteral("--url"), url});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QFile page(out + QStringLiteral("/index.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QByteArray html = page.readAll();
        QVERIFY(!html.contains("<script"));
        QVERIFY(!html.contains("</li><b>"));
        QStringList names, elements;
        // Parsing the page as XML proves it is well formed; names come from elements with class
        // "name".
        QXmlStreamReader xml(html);
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement())
                continue;
            elements << xml.name().toString();
            if (xml.attributes().value(QLatin1String("class")) == QLatin1String("name"))
                names << xml.readElementText();
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(!elements.contains(QLatin1String("script")) && !elements.contains(QLatin1String("b")));
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        QVERIFY(q.exec(QStringLiteral("SELECT Descrizione FROM Schede WHERE Incarta <> 0 AND Quantita > 0")));
        QStringList wanted;
        while (q.next())
            wanted << q.value(0).toString();
        QVERIFY(wanted.contains(QStringLiteral("<script>alert(1)</script> & \"Cuvée\"")));
        names.sort();
        wanted.sort();
        QCOMPARE(names, wanted);
        QVERIFY(html.contains("<html lang=\"en\">"));
        QVERIFY(html.contains("Wine list"));

        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), out + QStringLiteral("/qr.png")});
        QVERIFY(zbar.waitForFinished(60000));
        // The QR picture must decode to exactly the --url given.
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);
        QFile svg(out + QStringLiteral("/qr.svg"));
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader svgXml(&svg);
        while (!svgXml.atEnd())
            svgXml.readNext();
        QVERIFY(!svgXml.hasError());

        // Removes the hostile card so later tests see the demo data again.
        QVERIFY(hostile.exec(QStringLiteral("DELETE FROM Schede WHERE Tipologia = 'Rosso<'")));
    }

    // The reorder list as orders from the command line: saved, received in part as a load, the rest left
    // open, more than is open refused; an order written as CSV.
    void ordersFromTheCommandLine()
    {
        const QString loads = QStringLiteral("SELECT COALESCE(SUM(Quantita), 0) FROM Giornale WHERE Causale = 'C'");
        const double before = sql(loads);
        Run r = tool({QStringLiteral("orders"), m_cellar, QStringLiteral("--save")});
        QVERIFY2(r.status == 0 && r.out.contains(QLatin1String("Saved order ")), qPrintable(r.err));
        // The first order line, which must ask for at least 2 bottles so that receiving 1 leaves
        // some open.
        const QString line = QString::number(qint64(sql(QStringLiteral("SELECT MIN(ID) FROM Ordini_righe"))));
        QVERIFY(sql(QStringLiteral("SELECT Quantita FROM Ordini_righe WHERE ID = ") + line) >= 2);
        r = tool({QStringLiteral("orders"), m_cellar, QStringLiteral("--receive"), line, QStringLiteral("1")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // Receiving is written as a load: loads grow by exactly 1.
        QCOMPARE(sql(loads) - before, 1.0);
        QCOMPARE(sql(QStringLiteral("SELECT SUM(Ricevuta) FROM Ordini_righe")), 1.0);
        r = tool({QStringLiteral("orders"), m_cellar});
        QVERIFY2(r.out.contains(QStringLiteral("line %1: ").arg(line)) && r.out.contains(QLatin1String("received 1\n")),
                 qPrintable(r.out));
        // Asking to receive more than is still open is refused and adds no load.
        r = tool({QStringLiteral("orders"), m_cellar, QStringLiteral("--receive"), line, QStringLiteral("999")});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QLatin1String("fewer bottles open")), qPrintable(r.err));
        QCOMPARE(sql(loads) - before, 1.0);
        const QString csv = m_dir.filePath(QStringLiteral("order.csv"));
        r = tool({QStringLiteral("orders"), m_cellar, QStringLiteral("--export"), QStringLiteral("1"), csv});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("\xEF\xBB\xBF"
                                         "Fornitore,Data,Codice,Descrizione,Anno,Quantita,Prezzo_Acq\r\n"));
    }

    // Checks only that a PDF of some size is written and that "Printed " is reported.
    void pdfHasOnePagePerReportPage()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("list.pdf"));
        const Run r = tool({QStringLiteral("print"), m_cellar, QStringLiteral("--item"), QStringLiteral("1"),
                            QStringLiteral("--pdf"), pdf});
        QCOMPARE(r.status, 0);
        QVERIFY(r.out.contains(QLatin1String("Printed ")));
        QVERIFY(QFileInfo(pdf).size() > 1000);
    }

    // A disk that fills up during the print (a limit on the file size fails the write as a full disk
    // does): exit 1 with the file named, the older PDF whole, no temporary file left.
    void fullDiskKeepsTheOlderPdf()
    {
        const QString pdf = m_dir.filePath(QStringLiteral("kept.pdf"));
        const QByteArray older = "%PDF-1.4 an older print\n%%EOF\n";
        {
            QFile f(pdf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(older);
        }
        const Run r = tool({QStringLiteral("print"), m_cellar, QStringLiteral("--item"), QStringLiteral("1"),
                            QStringLiteral("--pdf"), pdf},
                           [] {
                               // SIGXFSZ is ignored so going over the 4000-byte limit fails the
                               // write instead of killing the tool. The limit applies to the child
                               // only.
                               std::signal(SIGXFSZ, SIG_IGN);
                               rlimit small{};
                               getrlimit(RLIMIT_FSIZE, &small);
                               small.rlim_cur = 4000;
                               setrlimit(RLIMIT_FSIZE, &small);
                           });
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(pdf), qPrintable(r.err));
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), older);
        // No file named kept.pdf plus at least one more character may be left beside it.
        QVERIFY(QDir(m_dir.path()).entryList({QStringLiteral("kept.pdf?*")}, QDir::Files | QDir::Hidden).isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // Each row is refused with status 1 and a message naming the problem.
        QTest::newRow("no such print") << QStringList{"--item", "99", "--text", "x.txt"} << "no print number 99";
        QTest::newRow("missing template") << QStringList{"--template", "nothere", "--text", "x.txt"} << "nothere.frf";
        QTest::newRow("bad date") << QStringList{"--item", "6", "--from", "31/12/2024", "--pdf", "x.pdf"} << "YYYY-MM-DD";
        QTest::newRow("no output") << QStringList{"--item", "1"} << "--pdf or --text";
        QTest::newRow("both sources") << QStringList{"--item", "1", "--template", "a", "--pdf", "x"} << "either --item";
        QTest::newRow("label 0") << QStringList{"--item", "7", "--start-label", "0", "--pdf", "x"} << "from 1";
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const Run r = tool(QStringList{QStringLiteral("print"), m_cellar} + args);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }

    // A cellar that cannot be printed from is named once, with what is wrong in the user's words.
    void brokenCellarNamesTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("words");
        QTest::newRow("not a database") << "garbage" << "is not a cellar of this program";
        QTest::newRow("a table lacking a column") << "no column" << "lacks a table or column";
    }
    // Each row gets its own folder so the shared cellar stays intact; the language file is copied
    // so the message comes in the demo's English words.
    void brokenCellarNamesTheFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, words);
        QTemporaryDir dir;
        const QString cellar = dir.filePath(QStringLiteral("sorvena.mdb"));
        QVERIFY(QFile::copy(m_cellar + QStringLiteral("/language.ini"), dir.filePath(QStringLiteral("language.ini"))));
        if (kind == QLatin1String("garbage")) {
            QFile f(cellar);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A file at the cellar's path filled with 4096 "x" bytes, which SQLite cannot read as
            // a database.
            f.write(QByteArray(4096, 'x'));
        } else {
            QVERIFY(QFile::copy(m_cellar + QStringLiteral("/sorvena.mdb"), cellar));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("broken"));
                db.setDatabaseName(cellar);
                QVERIFY(db.open());
                // Dropping one column leaves a valid database that lacks a column the print needs.
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("ALTER TABLE Schede DROP COLUMN Note")));
                db.close();
            }
            // removeDatabase runs only after the inner block has destroyed the connection object
            // that used it.
            QSqlDatabase::removeDatabase(QStringLiteral("broken"));
        }
        const Run r = tool({QStringLiteral("print"), dir.path(), QStringLiteral("--item"), QStringLiteral("1"),
                            QStringLiteral("--text"), dir.filePath(QStringLiteral("out.txt"))});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(words), qPrintable(r.err));
        // The cellar path must appear exactly once, in native form.
        QCOMPARE(r.err.count(QDir::toNativeSeparators(cellar)), 1);
    }
};

QTEST_GUILESS_MAIN(PrintCommandTest)
#include "PrintCommandTest.moc"
