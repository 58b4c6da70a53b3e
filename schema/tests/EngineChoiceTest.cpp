/*
 * Tests two readers of the server setting. EngineChoice::read reads sorvena.ini from a given
 * folder and gives the chosen engine, the connection text and an error message.
 * ServerConnection::parse splits a connection text into a server, a database and a rewritten text.
 * Both tests are data-driven: one row per case, one temporary folder or one text each.
 */
#include "EngineChoice.h"
#include "ServerConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// What sorvena.ini in the working folder says about the engine, and the connection texts it takes.
class EngineChoiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsTheChoice_data();
    void readsTheChoice();
    void connectionSettings_data();
    void connectionSettings();
};

// Each row gives the file contents and the expected engine, connection and error words. A file
// without a [Database] section, or naming SQLite, gives the file engine with no error; an unknown
// engine also gives the file engine but names itself in the error.
void EngineChoiceTest::readsTheChoice_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("connection");
    QTest::addColumn<QString>("error"); // words the reason holds; empty when the choice is followed
    QTest::newRow("no file section") << QByteArray("[Program]\nSite=https://x.example/\n") << false << "" << "";
    QTest::newRow("the file engine") << QByteArray("[Database]\nEngine=SQLite\n") << false << "" << "";
    QTest::newRow("a server") << QByteArray("[Database]\nEngine=PostgreSQL\nConnection=host=db.local dbname=cellar\n")
                              << true << "host=db.local dbname=cellar" << "";
    // Keys and the engine name match regardless of case, and the connection value comes back
    // unchanged.
    QTest::newRow("a service, any case") << QByteArray("[Database]\nengine=postgresql\nconnection=service=cellar\n")
                                         << true << "service=cellar" << "";
    // The value must come back whole, commas included, not cut at the comma.
    QTest::newRow("commas kept") << QByteArray("[Database]\nEngine=PostgreSQL\nConnection=host=a,b dbname=c\n") << true
                                 << "host=a,b dbname=c" << "";
    // PostgreSQL without a connection still counts as a server, but the error names the missing
    // Connection= key.
    QTest::newRow("no connection") << QByteArray("[Database]\nEngine=PostgreSQL\n") << true << "" << "Connection=";
    // A password in the text is kept in the connection, yet it still produces an error that
    // mentions the password.
    QTest::newRow("a password") << QByteArray("[Database]\nEngine=PostgreSQL\nConnection=dbname=c password=s\n")
                                << true << "dbname=c password=s" << "password";
    QTest::newRow("unknown engine") << QByteArray("[Database]\nEngine=Oracle\n") << false << "" << "Oracle";
}

// Each row gets a fresh temporary folder, so no earlier sorvena.ini is read. Every expected error
// must also name sorvena.ini.
void EngineChoiceTest::readsTheChoice()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, server);
    QFETCH(QString, connection);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("sorvena.ini")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(ini);
    f.close();
    const EngineChoice choice = EngineChoice::read(dir.path());
    QCOMPARE(choice.isServer(), server);
    QCOMPARE(choice.connection(), connection);
    if (error.isEmpty()) {
        QVERIFY2(choice.error().isEmpty(), qPrintable(choice.error()));
    } else {
        QVERIFY2(choice.error().contains(error), qPrintable(choice.error()));
        QVERIFY(choice.error().contains(QLatin1String("sorvena.ini")));
    }
}

// Traces: "host=db.local port=5433" gives server "db.local:5433"; with no host the server is
// "localhost"; a service name serves as both server and database. The rewritten text keeps the key
// order and puts each value in single quotes.
void EngineChoiceTest::connectionSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("again"); // the settings written back for libpq's programs
    QTest::newRow("host and port") << "host=db.local port=5433 dbname=cellar user=bar" << "db.local:5433" << "cellar"
                                   << "host='db.local' port='5433' dbname='cellar' user='bar'";
    // Spaces around "=" are allowed, quoted values keep their spaces, and a socket folder given as
    // host becomes the server.
    QTest::newRow("quoted with spaces") << "dbname = 'the cellar' host='/run/my pg'" << "/run/my pg" << "the cellar"
                                        << "dbname='the cellar' host='/run/my pg'";
    // The backslash-quote is decoded to o'brien for the database and escaped again in the
    // rewritten text.
    QTest::newRow("escaped quote") << "dbname='o\\'brien'" << "localhost" << "o'brien" << "dbname='o\\'brien'";
    QTest::newRow("a service") << "service=cellar" << "cellar" << "cellar" << "service='cellar'";
}

// Every row must parse without error before its three results are compared.
void EngineChoiceTest::connectionSettings()
{
    QFETCH(QString, text);
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, again);
    QString error;
    const ServerConnection c = ServerConnection::parse(text, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(c.server(), server);
    QCOMPARE(c.database(), database);
    QCOMPARE(c.text(), again);
}

QTEST_GUILESS_MAIN(EngineChoiceTest)
#include "EngineChoiceTest.moc"
