/*
 * Checks CsvReader and CsvWriter against real-world files: each text encoding a spreadsheet might
 * save, the separator and quoting rules, damaged or hostile input, cancellation mid-read, and the
 * writer's formula guard and all-or-nothing commit. Data-driven slots pair with their _data rows,
 * and each row feeds a fresh reader and table. The last test scans the exchange sources for
 * bracketed CSV_ keys and requires each language file to translate every one of them.
 */
#include "CsvReader.h"
#include "CsvWriter.h"
#include "SourceDir.h"
#include "Translator.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>

#include <QTemporaryDir>
#include <QtTest>

class CsvReaderTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodings_data();
    void encodings();
    void separatorsAndQuoting_data();
    void separatorsAndQuoting();
    void hostileFiles_data();
    void hostileFiles();
    void millionRowsCanBeStopped();
    void writerGuardsFormulasAndReadsBack();
    void earlierFileStaysWhenWritingIsAbandoned();
    void everyKeyInEveryLanguage();
};

namespace {
// Prefixes the byte-order mark, then writes each UTF-16 code unit as two bytes in the chosen
// order, so the reader must decode the file from its mark.
QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}
// The text mixes accents, a dash and curly quotes, so a wrong encoding guess changes the decoded
// row and fails the comparison.
const QString kText = QStringLiteral("Descrizione,Regione\r\nCôte Rôtie – “Vieilles”,Città\r\n");
} // namespace

void CsvReaderTest::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::newRow("UTF-8 with mark") << QByteArray("\xEF\xBB\xBF") + kText.toUtf8() << "UTF-8";
    QTest::newRow("UTF-8 without mark") << kText.toUtf8() << "UTF-8";
    QTest::newRow("UTF-16LE with mark") << utf16(kText, true) << "UTF-16LE";
    QTest::newRow("UTF-16BE with mark") << utf16(kText, false) << "UTF-16BE";
    // Windows-1252: ô 0xF4, – 0x96, “ 0x93, ” 0x94, à 0xE0.
    QTest::newRow("Windows-1252")
        << QByteArray("Descrizione,Regione\r\nC\xF4te R\xF4tie \x96 \x93Vieilles\x94,Citt\xE0\r\n")
        << "Windows-1252";
}

// Every encoding must decode to the same header and single row, and the reader must report which
// encoding it chose.
void CsvReaderTest::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    CsvReader reader;
    CsvTable table;
    QVERIFY(reader.read(bytes, table));
    QCOMPARE(table.encoding, encoding);
    QCOMPARE(table.header, QStringList({QStringLiteral("Descrizione"), QStringLiteral("Regione")}));
    QCOMPARE(table.rowCount(), 1);
    QCOMPARE(table.row(0),
             QStringList({QStringLiteral("Côte Rôtie – “Vieilles”"), QStringLiteral("Città")}));
}

void CsvReaderTest::separatorsAndQuoting_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("secondRow");
    // The line in the file where the second data row starts, counting from 1.
    QTest::addColumn<int>("secondLine");
    const QStringList plain = {QStringLiteral("Barolo"), QStringLiteral("2016"), QStringLiteral("6")};
    QTest::newRow("comma") << QByteArray("A,B,C\nX,1,2\nBarolo,2016,6\n") << "," << plain << 3;
    // The comma inside 1,5 and the missing final line break must not stop semicolon from being
    // chosen.
    QTest::newRow("semicolon") << QByteArray("A;B;C\r\nX;1,5;2\r\nBarolo;2016;6") << ";" << plain << 3;
    QTest::newRow("tab") << QByteArray("A\tB\tC\nX\t1\t2\nBarolo\t2016\t6\n") << "\t" << plain << 3;
    QTest::newRow("separator and quotes inside")
        << QByteArray("A,B,C\nX,1,2\n\"Rosso, \"\"del\"\" nonno\",2016,\"6\"\n") << ","
        << QStringList{QStringLiteral("Rosso, \"del\" nonno"), QStringLiteral("2016"), QStringLiteral("6")}
        << 3;
    QTest::newRow("line breaks inside")
        << QByteArray("A;B;C\n\"one\r\ntwo\";1;2\n\"three\nfour\";;\n") << ";"
        << QStringList{QStringLiteral("three\nfour"), QString(), QString()} << 4;
    QTest::newRow("blank lines skipped")
        << QByteArray("A,B,C\n\nX,1,2\n\r\nBarolo,2016,6\n\n") << "," << plain << 5;
}

void CsvReaderTest::separatorsAndQuoting()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    QFETCH(QStringList, secondRow);
    QFETCH(int, secondLine);
    CsvReader reader;
    CsvTable table;
    QVERIFY(reader.read(bytes, table));
    QCOMPARE(QString(table.separator), separator);
    QCOMPARE(table.header.size(), 3);
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.row(1), secondRow);
    // lines holds one source line number per data row, the line where that row starts.
    QCOMPARE(table.lines[1], secondLine);
}

void CsvReaderTest::hostileFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("problem");
    QTest::addColumn<int>("line");
    // The explicit length keeps the embedded NULs. The 400 filler bytes cycle 0 to 6, which makes
    // the input binary from the first line on, so the problem line is 0.
    QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (int i = 0; i < 400; ++i)
        png += char(i % 7);
    QTest::newRow("binary") << png << int(CsvReader::Problem::Binary) << 0;
    QTest::newRow("NUL bytes") << QByteArray("A,B\nx,y\nz\0w,v\n", 14) << int(CsvReader::Problem::NulBytes)
                               << 3;
    QByteArray utf16NoMark;
    for (char c : QByteArray("Descrizione,Anno\nBarolo,2016\n"))
        utf16NoMark.append(c).append('\0');
    QTest::newRow("UTF-16 without its mark") << utf16NoMark << int(CsvReader::Problem::NulBytes) << 1;
    QTest::newRow("10 MB field") << QByteArray("A,B\nx,") + QByteArray(10 * 1024 * 1024, 'y') + "\n"
                                 << int(CsvReader::Problem::FieldTooLong) << 2;
    QTest::newRow("unbalanced quote")
        << QByteArray("A,B\nx,y\n\"never closed,z\nw,v\n") << int(CsvReader::Problem::UnbalancedQuote) << 3;
    QTest::newRow("header only") << QByteArray("Descrizione,Anno\r\n") << int(CsvReader::Problem::HeaderOnly)
                                 << 0;
    // A mark, a space and a line break count as empty, not as a header-only file.
    QTest::newRow("empty") << QByteArray("\xEF\xBB\xBF \r\n") << int(CsvReader::Problem::Empty) << 0;
}

void CsvReaderTest::hostileFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, problem);
    QFETCH(int, line);
    CsvReader reader;
    CsvTable table;
    QVERIFY(!reader.read(bytes, table));
    QCOMPARE(int(reader.problem()), problem);
    QCOMPARE(reader.problemLine(), line);
    // Every problem must map to a non-empty key, which the UI translates.
    QVERIFY(!CsvReader::problemKey(reader.problem()).isEmpty());
}

void CsvReaderTest::millionRowsCanBeStopped()
{
    QByteArray bytes("Descrizione,Quantita\n");
    // A header plus one million rows of 7 bytes each, so the reader has many chunks to report
    // progress on.
    bytes.reserve(12 * 1000000);
    for (int i = 0; i < 1000000; ++i)
        bytes += "Vino,1\n";
    CsvReader reader;
    int calls = 0;
    // The first call returns true and the second returns false. Calls must then stay at 2, which
    // shows the reader stops at the first false.
    reader.setProgress([&calls](qint64 done, qint64 total) {
        Q_ASSERT(done <= total);
        return ++calls < 2;
    });
    CsvTable table;
    QVERIFY(!reader.read(bytes, table));
    QCOMPARE(reader.problem(), CsvReader::Problem::Cancelled);
    QCOMPARE(calls, 2);
}

void CsvReaderTest::writerGuardsFormulasAndReadsBack()
{
    const QStringList texts = {
        QStringLiteral("=SUM(A1:A9)"),
        QStringLiteral("+39 333"),
        QStringLiteral("-"),
        QStringLiteral("@home"),
        QStringLiteral("'=already"),
        QStringLiteral("'plain"),
        QStringLiteral("a, b"),
        QStringLiteral("say \"hi\""),
        QStringLiteral("two\r\nlines"),
        QStringLiteral(" pad "),
        QString(),
        QStringLiteral("Città"),
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    CsvWriter writer(path);
    QVERIFY(writer.open());
    writer.writeRow({QStringLiteral("Note"), QStringLiteral("Quantita")});
    for (const QString& t : texts)
        writer.writeRow({t, QStringLiteral("-1")}, {true, false});
    QVERIFY(writer.commit());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFNote,Quantita\r\n"));
    // The writer starts with a UTF-8 mark and separates rows with CRLF.
    QVERIFY(bytes.contains("'=SUM(A1:A9),-1\r\n")); // numbers are not guarded
    CsvReader reader;
    CsvTable table;
    QVERIFY(reader.read(bytes, table));
    QCOMPARE(table.rowCount(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        // unguard must give back each text exactly, including texts that already begin with a
        // quote mark, and no stored cell may still start with an equals sign.
        QCOMPARE(CsvWriter::unguard(table.cell(i, 0).toString()), texts[i]);
        QVERIFY2(!table.cell(i, 0).toString().startsWith(QLatin1Char('=')), qPrintable(table.cell(i, 0).toString()));
    }
}

void CsvReaderTest::earlierFileStaysWhenWritingIsAbandoned()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("before");
    }
    {
        CsvWriter writer(path);
        QVERIFY(writer.open());
        writer.writeRow({QStringLiteral("half")});
        writer.cancel();
        // After cancel, commit must fail and leave the earlier file as it was.
        QVERIFY(!writer.commit());
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("before"));
}

void CsvReaderTest::everyKeyInEveryLanguage()
{
    // Every key the import and export name, in their code, window and commands.
    QSet<QString> keys;
    const QString root = QStringLiteral(SORVENA_SOURCE_DIR);
    QStringList files = {root + QStringLiteral("/tools/CsvCommands.cpp"),
                         root + QStringLiteral("/cellar/cards/CardGrid.cpp"),
                         root + QStringLiteral("/cellar/cards/TfrmSorvena.cpp")};
    // Without a subdirectory flag this lists only the files directly inside cellar/exchange.
    QDirIterator it(root + QStringLiteral("/cellar/exchange"),
                    {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.ui")});
    while (it.hasNext())
        files << it.next();
    // captured(0) keeps the square brackets, so each key is looked up with them.
    static const QRegularExpression key(QStringLiteral("\\[(CSV_[A-Z_]+)\\]"));
    for (const QString& f : files) {
        QFile file(f);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(f));
        for (const QRegularExpressionMatch& m : key.globalMatch(QString::fromUtf8(file.readAll())))
            keys.insert(m.captured(0));
    }
    // A floor on the count catches a wrong source path or a changed key format, which would
    // otherwise pass with nothing to check.
    QVERIFY(keys.size() > 60);
    for (const char* language : {"italiano", "english", "deutsch", "francais"}) {
        Translator t;
        t.load(root + QStringLiteral("/data/lang/%1.lng").arg(QLatin1String(language)));
        for (const QString& k : std::as_const(keys))
            QVERIFY2(t.traduci(k) != k, qPrintable(QLatin1String(language) + QLatin1Char(' ') + k));
    }
}

QTEST_GUILESS_MAIN(CsvReaderTest)
#include "CsvReaderTest.moc"
