/*
 * Runs the move, reverse and count commands as separate tool processes against a fresh SQLite
 * cellar with Italian texts. Results are checked through a second connection named check. init
 * rebuilds the cellar before every test with a single card, and cleanup closes and removes the
 * check connection, so every row starts from the same state. Each case checks both what the tool
 * printed and what the tables hold afterwards, including that the card's stock equals its start of
 * 5 plus the sum of journal quantities.
 */
#include "CellarSchema.h"
#include "SourceDir.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// sorvena-tool move and reverse, run as a till or a script runs them, on a cellar that speaks Italian.
class OperationsCommandsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void move_data();
    void move();
    void reverse();
    void count_data();
    void count();

private:
    struct Run
    {
        int status = -1;
        QString out, err;
    };
    // The offscreen platform keeps the tool from needing a display; the wait allows up to two
    // minutes.
    Run tool(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TOOL_PATH), args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Returns the first column of the first row, or an invalid QVariant when no row comes back. A
    // statement that fails aborts the whole run.
    QVariant value(const QString& statement)
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("check")));
        if (!q.exec(statement))
            qFatal("query failed");
        return q.next() ? q.value(0) : QVariant();
    }

    QTemporaryDir m_dir;
};

void OperationsCommandsTest::init()
{
    QVERIFY(m_dir.isValid());
    // The temporary folder outlives each test, so the previous cellar and language file are
    // removed first; QFile::copy will not overwrite an existing file.
    QFile::remove(m_dir.filePath(QStringLiteral("sorvena.mdb")));
    QFile::remove(m_dir.filePath(QStringLiteral("language.ini")));
    CellarSchema::createDatabase(m_dir.filePath(QStringLiteral("sorvena.mdb")));
    QVERIFY(QFile::copy(QStringLiteral(SORVENA_SOURCE_DIR "/data/lang/italiano.lng"),
                        m_dir.filePath(QStringLiteral("language.ini"))));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(m_dir.filePath(QStringLiteral("sorvena.mdb")));
    QVERIFY(db.open());
    QSqlQuery q(db);
    // The one card every case uses: ID 7, code 800123, 5 bottles, purchase price 10. The tag SRV:7
    // names the same card by its ID.
    QVERIFY(q.exec(
        QStringLiteral("INSERT INTO Schede (ID, Codice, Descrizione, Quantita, Prezzo_Acq, Prezzo_Ven, "
                       "Ricarico) VALUES (7, '800123', 'Barolo', 5, 10, 25, 2)")));
}

// Removing the named connection lets init add it again without clashing with a connection still
// registered.
void OperationsCommandsTest::cleanup()
{
    QSqlDatabase::database(QStringLiteral("check")).close();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

void OperationsCommandsTest::move_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("said");   // a part of what the tool says
    QTest::addColumn<QString>("reason"); // as stored
    QTest::newRow("unload by code, reason by its Italian name")
        << QStringList{"--unload", "800123", "2", "--reason", "bevuto", "--note", "cena"} << 0 << 3.0
        << "Barolo ha ora 3 bottiglie"
        << "bevuto";
    QTest::newRow("unload by bottle tag, reason by its stored key")
        << QStringList{"--unload", "SRV:7", "1", "--reason", "rotto"} << 0 << 4.0 << "Barolo"
        << "rotto";
    QTest::newRow("the whole stock") << QStringList{"--unload", "800123", "5"} << 0 << 0.0 << "Barolo"
                                     << "";
    // Loading 6 at 11.5 takes stock from 5 to 11, and the final check expects Prezzo_Acq to become
    // 11.5.
    QTest::newRow("load at a new price")
        << QStringList{"--load", "800123", "6", "--price", "11.5"} << 0 << 11.0 << "Barolo"
        << "";
    // Refused moves must leave stock at 5 and write no journal row. Status 1 means refused and 2
    // means the arguments could not be parsed, as in the last two rows.
    QTest::newRow("more than the stock")
        << QStringList{"--unload", "800123", "6"} << 1 << 5.0 << "Bottiglie in giacenza adesso: 5"
        << "";
    // An unknown reason makes the tool list the valid reasons; the row looks for one of them.
    QTest::newRow("unknown reason, the reasons listed")
        << QStringList{"--unload", "800123", "1", "--reason", "rubato"} << 1 << 5.0 << "Rotto o guasto"
        << "";
    QTest::newRow("unknown code") << QStringList{"--unload", "999", "1"} << 1 << 5.0 << "\"999\""
                                  << "";
    QTest::newRow("tag of no card") << QStringList{"--load", "SRV:8", "1"} << 1 << 5.0 << "SRV:8"
                                    << "";
    QTest::newRow("no quantity") << QStringList{"--load", "800123", "0"} << 1 << 5.0 << "maggiore di zero"
                                 << "";
    QTest::newRow("quantity no number") << QStringList{"--load", "800123", "two"} << 2 << 5.0 << "\"two\""
                                        << "";
    QTest::newRow("load and unload at once")
        << QStringList{"--load", "--unload", "800123", "1"} << 2 << 5.0 << "usage"
        << "";
}

void OperationsCommandsTest::move()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(double, stock);
    QFETCH(QString, said);
    QFETCH(QString, reason);
    const Run r = tool(QStringList{QStringLiteral("move"), m_dir.path()} + args);
    QCOMPARE(r.status, status);
    QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
    QCOMPARE(value(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = 7")).toDouble(), stock);
    // The stock always equals what the journal says moved.
    QCOMPARE(value(QStringLiteral("SELECT 5 + COALESCE(SUM(Quantita), 0) FROM Giornale")).toDouble(), stock);
    // Reason and card are checked only for moves that went through.
    if (status != 0)
        return;
    // COALESCE turns a missing reason into "", which is what rows without --reason expect.
    QCOMPARE(value(QStringLiteral("SELECT COALESCE(Motivo, '') FROM Giornale_note")).toString(), reason);
    QCOMPARE(value(QStringLiteral("SELECT ID_Scheda FROM Giornale_note")).toInt(), 7);
    if (args.contains(QStringLiteral("--price")))
        QCOMPARE(value(QStringLiteral("SELECT Prezzo_Acq FROM Schede WHERE ID = 7")).toDouble(), 11.5);
}

// Traces 5 → load 4 → 9 → unload 6 → 3. Reversing the load would take 4 bottles out of 3, so it is
// refused. Reversing the unload gives 9, and a second reversal of the unload is refused as already
// done. The load can then be reversed back to 5. A non-numeric ID is a usage error.
void OperationsCommandsTest::reverse()
{
    QCOMPARE(tool({"move", m_dir.path(), "--load", "800123", "4"}).status, 0);
    QCOMPARE(tool({"move", m_dir.path(), "--unload", "800123", "6"}).status, 0);
    // The journal holds only the two rows just written, the load first.
    const QString load = value(QStringLiteral("SELECT MIN(ID) FROM Giornale")).toString();
    const QString unload = value(QStringLiteral("SELECT MAX(ID) FROM Giornale")).toString();
    // Three bottles left: the load of four cannot be taken back.
    Run r = tool({"reverse", m_dir.path(), load});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QLatin1String("adesso: 3")), qPrintable(r.err));
    QCOMPARE(tool({"reverse", m_dir.path(), unload}).status, 0);
    QCOMPARE(value(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = 7")).toDouble(), 9.0);
    r = tool({"reverse", m_dir.path(), unload});
    QCOMPARE(r.status, 1);
    QVERIFY2(r.err.contains(QStringLiteral("già stato stornato")), qPrintable(r.err));
    QCOMPARE(tool({"reverse", m_dir.path(), load}).status, 0);
    QCOMPARE(value(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = 7")).toDouble(), 5.0);
    QCOMPARE(tool({"reverse", m_dir.path(), "x"}).status, 2);
}

// A separator may be a comma, semicolon or tab, and a header line is allowed. Counting 3 against 5
// shows -2 worth -20.00 at purchase price 10; counting 6 shows +1 worth 10.00.
void OperationsCommandsTest::count_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("status");
    QTest::addColumn<double>("stock");
    QTest::addColumn<QString>("said");
    QTest::newRow("a shortfall, shown") << QByteArray("code,count\n800123,3\n") << false << 0 << 5.0 << "-2\t-20.00";
    QTest::newRow("a shortfall, posted") << QByteArray("800123;3\n") << true << 0 << 3.0 << "Rettifiche registrate: 1";
    QTest::newRow("by tag, a surplus, posted") << QByteArray("SRV:7\t6\n") << true << 0 << 6.0 << "\t1\t10.00";
    QTest::newRow("nothing differs") << QByteArray("800123,5\n") << true << 0 << 5.0 << "Rettifiche registrate: 0";
    // One bad line blocks the whole file: the valid shortfall on 800123 is not posted either, so
    // stock stays at 5.
    QTest::newRow("an unknown code: nothing posted")
        << QByteArray("800123,3\n999,1\n") << true << 1 << 5.0 << "Codice sconosciuto (nessuna scheda, o più schede, lo hanno): 999";
    // 800123 and SRV:7 are the same card, so the second line counts it twice and the file is
    // refused.
    QTest::newRow("a duplicate: nothing posted") << QByteArray("800123,3\nSRV:7,4\n") << true << 1 << 5.0
                                                 << "contati due volte: SRV:7";
}

void OperationsCommandsTest::count()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, post);
    QFETCH(int, status);
    QFETCH(double, stock);
    QFETCH(QString, said);
    const QString path = m_dir.filePath(QStringLiteral("count.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();
    // Without --post the differences are only shown and the stock stays as it was.
    QStringList args{QStringLiteral("count"), m_dir.path(), path};
    if (post)
        args << QStringLiteral("--post");
    const Run r = tool(args);
    QCOMPARE(r.status, status);
    QVERIFY2((r.out + r.err).contains(said), qPrintable(r.out + r.err));
    QCOMPARE(value(QStringLiteral("SELECT Quantita FROM Schede WHERE ID = 7")).toDouble(), stock);
    QCOMPARE(value(QStringLiteral("SELECT 5 + COALESCE(SUM(Quantita), 0) FROM Giornale")).toDouble(), stock);
    // Posted corrections are journaled with the reason rettifica.
    if (stock != 5.0)
        QCOMPARE(value(QStringLiteral("SELECT Motivo FROM Giornale_note")).toString(), QStringLiteral("rettifica"));
}

QTEST_GUILESS_MAIN(OperationsCommandsTest)
#include "OperationsCommandsTest.moc"
