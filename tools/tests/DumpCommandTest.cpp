/*
 * Tests the dump command, which writes one table file as CSV on stdout. Table files are made with
 * VolgaWriter in a temporary folder, and the test compares the exact stdout and the last stderr
 * line. Rows cover every field kind, shortest float text, quoting and row order, an empty table,
 * and password-protected files with right, missing, wrong and differently encoded passwords. They
 * also cover a truncated file and a file carrying an error text. badArguments checks usage errors
 * (status 2) and an unopenable path (status 1). init clears the VolgaPasswordList singleton before
 * each row, so no password left in it by an earlier row takes part in the next.
 */
#include "DumpCommand.h"
#include "VolgaPasswordList.h"
#include "VolgaSampleTables.h"
#include "VolgaWriter.h"

#include <QtTest>

#include <sstream>

using Bytes = std::vector<std::uint8_t>;
// Lets raw file bytes travel through a QTest data column.
Q_DECLARE_METATYPE(Bytes)

class DumpCommandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { VolgaPasswordList::instance().clear(); }
    void dump_data();
    void dump();
    void badArguments_data();
    void badArguments();
};

namespace {
// The same value is passed to setPassword for every locked file, so only the password differs
// between rows.
const char* const guid = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Each value tests float printing. 0.1 and 1/3 have no exact binary form, 1e21 is where exponent
// notation starts, 5e-324 is the smallest subnormal double, and 123456789.125 is exact. The
// expected CSV shows each in its shortest round-trip text.
VolgaWriter floats()
{
    VolgaWriter w;
    w.addField("F", 'f');
    w.addField("C", 'c');
    w.addRecord({0.1, 1e21});
    w.addRecord({-0.5, 1.0 / 3.0});
    w.addRecord({5e-324, 123456789.125});
    return w;
}

// The records are added SOA02 first, yet the expected CSV lists BAR01 first, so dump does not
// print in insertion order. The first description carries quotes that CSV must double; the second
// carries non-ASCII bytes that must come out as UTF-8.
VolgaWriter cards()
{
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    w.addTextField("DESCRIZION", 50);
    w.addField("QUANTITA", 'f');
    w.addField("ID", 'a');
    w.addRecord({std::string("SOA02"), std::string("Soave \"Classico\""), 6.0, std::int64_t(2)});
    w.addRecord({std::string("BAR01"), std::string("Caff\xe8 \x80 5"), 0.5, std::int64_t(1)});
    return w;
}

// The same two cards as cards(), protected by the given password.
Bytes locked(const std::string& password)
{
    VolgaWriter w = cards();
    w.setPassword(password, guid);
    return w.bytes();
}

// A header line of bare field names, then every value quoted, numbers included; 6.0 prints as 6.
const char* const cardsCsv = "CODICE,DESCRIZION,QUANTITA,ID\n"
                             "\"BAR01\",\"Caff\xc3\xa8 \xe2\x82\xac 5\",\"0.5\",\"1\"\n"
                             "\"SOA02\",\"Soave \"\"Classico\"\"\",\"6\",\"2\"\n";
// Compared only with the last stderr line, so the command may write other lines before it.
const char* const lockedMessage = "Error opening table: Invalid password. Table cannot be open";

// Captures both streams as text so tests can compare them exactly; the status is passed back
// unchanged.
int runDump(const QStringList& args, QString& out, QString& err)
{
    std::ostringstream o;
    std::ostringstream e;
    const int status = dumpCommand(args, o, e);
    out = QString::fromStdString(o.str());
    err = QString::fromStdString(e.str());
    return status;
}
} // namespace

void DumpCommandTest::dump_data()
{
    QTest::addColumn<Bytes>("file");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("lastError");
    QTest::addColumn<int>("status");

    // One column per field kind. The expected text fixes each kind's CSV form, such as true/false
    // for booleans and times with milliseconds.
    QTest::newRow("every kind")
        << VolgaSampleTables::everyKind().bytes() << QStringList()
        << QString::fromUtf8("SI,IN,LI,BO,FL,CU,DA,TI,DT,AU,TX,ST,BL,ME,FM,GR\n"
                             "\"-12\",\"-100000\",\"-5000000000\",\"true\",\"3.25\",\"1234.5\","
                             "\"2000-01-01\",\"12:34:56.789\",\"2000-01-01T12:34:56.789\",\"1\","
                             "\"Barolo\",\"Nebbiolo da Langhe, affinato in botte\",\"0001ff\",\"6d656d6f\","
                             "\"7b5c727466317d\",\"47494638\"\n"
                             "\"0\",\"0\",,\"false\",\"0\",\"0\",,\"00:00:00.000\",,\"2\",,,,,,\n")
        << QString() << 0;
    QTest::newRow("shortest floats") << floats().bytes() << QStringList()
                                     << QStringLiteral(
                                            "F,C\n\"0.1\",\"1e+21\"\n\"-0.5\",\"0.3333333333333333\"\n"
                                            "\"5e-324\",\"123456789.125\"\n")
                                     << QString() << 0;
    QTest::newRow("texts, quotes, order")
        << cards().bytes() << QStringList() << QString::fromUtf8(cardsCsv) << QString() << 0;
    VolgaWriter empty;
    empty.addTextField("CODICE", 13);
    empty.addField("DATA", 'd');
    // With no records only the header line is printed, and the status is still 0.
    QTest::newRow("empty table") << empty.bytes() << QStringList() << "CODICE,DATA\n" << QString() << 0;
    QTest::newRow("protected, right password") << locked("Rosso") << QStringList({"--password", "Rosso"})
                                               << QString::fromUtf8(cardsCsv) << QString() << 0;
    // The file's password bytes are in a single-byte code page while the option arrives as UTF-8,
    // so the command must convert before comparing.
    QTest::newRow("password in the old code page")
        << locked("Citt\xe0") << QStringList({"--password", QString::fromUtf8("Citt\xc3\xa0")})
        << QString::fromUtf8(cardsCsv) << QString() << 0;
    QTest::newRow("protected, no password")
        << locked("Rosso") << QStringList() << QString() << lockedMessage << 1;
    // Passwords are case-sensitive: "rosso" does not open a file locked with "Rosso".
    QTest::newRow("protected, wrong password")
        << locked("Rosso") << QStringList({"--password", "rosso"}) << QString() << lockedMessage << 1;
    // Dropping the last byte makes the reader run past the end of the data.
    Bytes cut = cards().bytes();
    cut.pop_back();
    QTest::newRow("damaged") << cut << QStringList() << QString()
                             << "Error opening table: Unexpected end of buffer" << 1;
    VolgaWriter error;
    error.setErrorText("Disk full");
    QTest::newRow("error file") << error.bytes() << QStringList() << QString()
                                << "Error opening table: Disk full" << 1;
}

void DumpCommandTest::dump()
{
    QFETCH(Bytes, file);
    QFETCH(QStringList, options);
    QFETCH(QString, csv);
    QFETCH(QString, lastError);
    QFETCH(int, status);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("table3.d"));
    QVERIFY(VolgaWriter::writeFile(path.toStdString(), file));
    QString out;
    QString err;
    QCOMPARE(runDump(QStringList{path} + options, out, err), status);
    QCOMPARE(out, csv);
    // With no expected error, stderr must be entirely empty, not just free of error lines.
    if (lastError.isEmpty())
        QCOMPARE(err, QString());
    else
        QCOMPARE(err.split('\n', Qt::SkipEmptyParts).last(), lastError);
}

void DumpCommandTest::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::newRow("nothing") << QStringList() << 2;
    QTest::newRow("two files") << QStringList({"a.d", "b.d"}) << 2;
    QTest::newRow("password without value") << QStringList({"a.d", "--password"}) << 2;
    // A repeated option is refused rather than letting the later value win.
    QTest::newRow("password twice") << QStringList({"a.d", "--password", "x", "--password", "y"}) << 2;
    QTest::newRow("unknown option") << QStringList({"a.d", "--verbose"}) << 2;
    // A file that cannot be opened is a runtime failure (status 1), not a usage error.
    QTest::newRow("missing file") << QStringList({"/nonexistent/sorvena3.d"}) << 1;
}

void DumpCommandTest::badArguments()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QString out;
    QString err;
    QCOMPARE(runDump(args, out, err), status);
    QCOMPARE(out, QString());
    // Every status-2 row must print exactly the dump usage line and nothing on stdout.
    if (status == 2)
        QCOMPARE(err, QStringLiteral("usage: sorvena-tool dump FILE [--password P]\n"));
    else
        QCOMPARE(err, QStringLiteral("Error opening file /nonexistent/sorvena3.d\n"));
}

QTEST_APPLESS_MAIN(DumpCommandTest)
#include "DumpCommandTest.moc"
