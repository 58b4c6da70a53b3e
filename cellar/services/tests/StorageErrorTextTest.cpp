/*
 * Tests the mapping from error texts to language keys and the layout of the message built from it.
 * words() runs each row of words_data() through key() and text(), using a translator that only
 * wraps the key in angle brackets. realEngineFailures() provokes three real failures through the
 * data layer: a locked database, a dropped column and a file of junk. It checks that the rules
 * recognise the words the engine actually produces.
 */
#include "StorageErrorText.h"
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"

#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Shows which entry was used.
QString keysOnly(const QString& key)
{
    // For example, "[ARCHIVIO_PIENO]" becomes "<[ARCHIVIO_PIENO]>". The test can then see which
    // key text() picked without needing a language file.
    return QStringLiteral("<%1>").arg(key);
}

// The text of the data layer's error from a step.
QString errorOf(const std::function<void()>& step)
{
    // Only DataSetError is caught; any other exception ends the test.
    try {
        step();
    } catch (const DataSetError& e) {
        return e.message();
    }
    // Nothing was thrown, and key() of an empty text is empty, so the comparison that follows
    // fails.
    return QString();
}
} // namespace

class StorageErrorTextTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void words_data();
    void words();
    void realEngineFailures();
};

// Each row pairs an error text with the key it must select. An empty key means no rule should
// match.
void StorageErrorTextTest::words_data()
{
    QTest::addColumn<QString>("engineText");
    QTest::addColumn<QString>("key");
    QTest::newRow("locked at start, in prints and movements")
        << "database is locked Unable to execute statement"
        << "[ARCHIVIO_BLOCCATO]";
    QTest::newRow("locked table") << "database table is locked Unable to fetch row"
                                  << "[ARCHIVIO_BLOCCATO]";
    QTest::newRow("disk full after a movement") << "database or disk is full Unable to commit transaction"
                                                << "[ARCHIVIO_PIENO]";
    QTest::newRow("not a database") << "file is not a database Unable to execute statement"
                                    << "[ARCHIVIO_NON_VALIDO]";
    QTest::newRow("damaged") << "database disk image is malformed Unable to fetch row"
                             << "[ARCHIVIO_DANNEGGIATO]";
    QTest::newRow("a column missing") << "Table 'Schede' of the database lacks the column(s) Note"
                                      << "[ARCHIVIO_INCOMPLETO]";
    QTest::newRow("a table missing") << "The database has no table 'Giornale'"
                                     << "[ARCHIVIO_INCOMPLETO]";
    QTest::newRow("read-only") << "attempt to write a readonly database Unable to commit transaction"
                               << "[ARCHIVIO_SOLA_LETTURA]";
    // A cellar on a server, in the words libpq and the server use.
    QTest::newRow("server not running")
        << "The database cellar on the server /run/pg cannot be opened: connection to server on socket "
           "\"/run/pg/.s.PGSQL.5432\" failed: No such file or directory\n\tIs the server running locally and "
           "accepting connections on that socket? QPSQL: Unable to connect"
        << "[SERVER_NON_RAGGIUNGIBILE]";
    QTest::newRow("server host unknown")
        << "connection to server failed: could not translate host name \"cantina\" to address"
        << "[SERVER_NON_RAGGIUNGIBILE]";
    QTest::newRow("wrong password") << "FATAL:  password authentication failed for user \"bar\" QPSQL: Unable to connect"
                                    << "[SERVER_ACCESSO_NEGATO]";
    QTest::newRow("unknown role") << "FATAL:  role \"bar\" does not exist QPSQL: Unable to connect"
                                  << "[SERVER_ACCESSO_NEGATO]";
    QTest::newRow("no such database") << "FATAL:  database \"cantina\" does not exist QPSQL: Unable to connect"
                                      << "[SERVER_SENZA_ARCHIVIO]";
    QTest::newRow("no cellar tables") << "The database cellar on the server db.local holds no cellar."
                                      << "[SERVER_SENZA_ARCHIVIO]";
    QTest::newRow("server read-only") << "ERROR:  cannot execute UPDATE in a read-only transaction"
                                      << "[SERVER_SOLA_LETTURA]";
    QTest::newRow("no right to write") << "ERROR:  permission denied for table Schede"
                                       << "[SERVER_SOLA_LETTURA]";
    QTest::newRow("a second journal clean-up")
        << "Another workstation (bar Sorvena) is doing the same job on the server database cellar (db) right now"
        << "[SERVER_OCCUPATO]";
    QTest::newRow("server gone mid-movement")
        << "server closed the connection unexpectedly\n\tThis probably means the server terminated abnormally"
        << "[SERVER_PERSO]";
    QTest::newRow("disk error") << "disk I/O error Unable to execute statement"
                                << "[ARCHIVIO_ERRORE_DISCO]";
    QTest::newRow("cannot open") << "unable to open database file Error opening database"
                                 << "[ARCHIVIO_ACCESSO]";
    QTest::newRow("a folder or pipe, named once")
        << "'/cellars/home/sorvena.mdb' is not a regular file (it is a folder, a pipe or a device)."
        << "[FILE_NON_REGOLARE]";
    // "Could not find file" meets none of the phrases, so both key() and text() must leave the
    // text alone.
    QTest::newRow("the program's own words stay as they are") << "Could not find file '/x/sorvena.mdb'."
                                                              << "";
}

// For a matched row, the message must name the file once, start with the file, a blank line and
// the key, and end with the engine's words in brackets. The bracketed ending is not expected when
// those words already name the file.
void StorageErrorTextTest::words()
{
    QFETCH(QString, engineText);
    QFETCH(QString, key);
    QCOMPARE(StorageErrorText::key(engineText), key);
    const QString file = QStringLiteral("/cellars/home/sorvena.mdb");
    const QString text = StorageErrorText::text(file, engineText, keysOnly);
    if (key.isEmpty()) {
        QCOMPARE(text, engineText);
        return;
    }
    // The file once, what is wrong and what to do, then the engine's words for support.
    QCOMPARE(text.count(QDir::toNativeSeparators(file)), 1);
    QVERIFY2(
        text.startsWith(QDir::toNativeSeparators(file) + QStringLiteral("\n\n<") + key + QLatin1Char('>')),
        qPrintable(text));
    // The endsWith check compares against the untrimmed text, so the rows avoid leading and
    // trailing blanks.
    if (!engineText.contains(file))
        QVERIFY2(text.endsWith(QStringLiteral("\n(") + engineText + QLatin1Char(')')), qPrintable(text));
}

// Each failure is produced by the engine itself, so a change in the engine's wording breaks this
// test rather than going unnoticed.
void StorageErrorTextTest::realEngineFailures()
{
    // The rules follow the words the engine and Qt really write, not a copy of them.
    QTemporaryDir dir;
    const QString path = dir.filePath(CellarSchema::fileName());
    CellarSchema::createDatabase(path);

    // Two connections to the same file are needed, because a lock only shows against a second
    // connection.
    Database writer, other;
    writer.setFileName(path);
    other.setFileName(path);
    writer.open();
    other.open();
    // With SQLite's busy timeout at zero, other's write fails at once instead of waiting for
    // writer's transaction to end.
    other.exec(QStringLiteral("PRAGMA busy_timeout=0"));
    writer.transaction();
    writer.exec(QStringLiteral("UPDATE Configurazione SET Ricarico = 2"));
    const QString locked =
        errorOf([&] { other.exec(QStringLiteral("UPDATE Configurazione SET Ricarico = 3")); });
    // Rolling back releases the lock so that the later ALTER TABLE can run.
    writer.rollback();
    QCOMPARE(StorageErrorText::key(locked), QStringLiteral("[ARCHIVIO_BLOCCATO]"));

    // Removing a column the schema expects gives the data layer a table it cannot fully open.
    other.exec(QStringLiteral("ALTER TABLE Schede DROP COLUMN Note"));
    other.close();
    writer.close();
    Database reader;
    reader.setFileName(path);
    reader.open();
    // The data set is built from the schema's own description of Schede, which still lists the
    // dropped column.
    DataSet schede(reader, CellarSchema::table(QStringLiteral("Schede")));
    const QString incomplete = errorOf([&] { schede.open(); });
    QCOMPARE(StorageErrorText::key(incomplete), QStringLiteral("[ARCHIVIO_INCOMPLETO]"));
    reader.close();

    QFile junk(path);
    QVERIFY(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 4096 bytes of 'x' carry no database header, so opening this file is expected to fail with
    // "file is not a database".
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    Database garbage;
    garbage.setFileName(path);
    QCOMPARE(StorageErrorText::key(errorOf([&] { garbage.open(); })),
             QStringLiteral("[ARCHIVIO_NON_VALIDO]"));
}

QTEST_GUILESS_MAIN(StorageErrorTextTest)
#include "StorageErrorTextTest.moc"
