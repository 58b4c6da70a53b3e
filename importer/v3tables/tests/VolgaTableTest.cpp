/*
 * Tests how TVolgaTable reads tables written by VolgaWriter: values of each field kind, how the
 * per-record map bytes fill fixed slots and texts, parsing of field description entries, the notes
 * block, ordering by the auto-increment field, declared record counts, navigation, accessor kind
 * checks, and opening files through a TVolgaDatabase folder. Most tests build images in memory and
 * call openFromBytes. The file tests write into a QTemporaryDir and call open. Data-driven tests
 * reduce a field to one comparable string with describe.
 */
#include "TVolgaDatabase.h"
#include "TVolgaTable.h"
#include "VolgaError.h"
#include "VolgaSampleTables.h"
#include "VolgaWriter.h"

#include <QtTest>

#include <cstring>

using Value = VolgaWriter::Value;

class VolgaTableTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void values_data();
    void values();
    void fieldLayout();
    void partialSlotFillsFromItsStart();
    void textsStopAtZeroAndDeclaredLength();
    void fieldDescriptions_data();
    void fieldDescriptions();
    void notesBlock_data();
    void notesBlock();
    void emptyTableIsAtEnd();
    void kindBytesOtherThanPAndEReadPlain_data();
    void kindBytesOtherThanPAndEReadPlain();
    void autoIncrementOrdersRecords();
    void declaredCountBelowStoredReadsFirstRecords();
    void navigationStaysOnLastRecord();
    void fieldLookupAndAccessorsCheckKinds();
    void opensFilesUnderDatabaseFolder();
    void missingFileNamesFullPath();
    void newTableNameClosesTable();
};

namespace {
// Null is checked first so that missing values compare as "null" whatever the kind. Float and
// Currency are printed with 17 significant digits, so no rounding in the text can hide a differing
// double. Kinds not listed, such as texts, memos and formatted memos, go through asString.
QString describe(const TVolgaTable& t, const std::string& name)
{
    if (t.isNull(name))
        return QStringLiteral("null");
    switch (t.fieldByName(name).kind()) {
    case VolgaFieldKind::SmallInt:
    case VolgaFieldKind::Integer:
    case VolgaFieldKind::LargeInt:
    case VolgaFieldKind::AutoInc:
        return QStringLiteral("int:%1").arg(t.asInteger(name));
    case VolgaFieldKind::Boolean:
        return t.asBoolean(name) ? QStringLiteral("true") : QStringLiteral("false");
    case VolgaFieldKind::Float:
    case VolgaFieldKind::Currency:
        return QStringLiteral("float:%1").arg(t.asFloat(name), 0, 'g', 17);
    case VolgaFieldKind::Date:
        return QStringLiteral("date:%1").arg(t.asDate(name));
    case VolgaFieldKind::Time:
        return QStringLiteral("time:%1").arg(t.asTime(name));
    case VolgaFieldKind::DateTime:
        return QStringLiteral("datetime:%1+%2").arg(t.asDate(name)).arg(t.asTime(name));
    case VolgaFieldKind::Blob:
    case VolgaFieldKind::Graphic:
        return QStringLiteral("bytes:") +
               QString::fromLatin1(QByteArray::fromStdString(t.asBytes(name)).toHex());
    default:
        return QStringLiteral("text:") + QString::fromLatin1(QByteArray::fromStdString(t.asString(name)));
    }
}

QString openError(TVolgaTable& table)
{
    try {
        table.open();
    } catch (const VolgaError& e) {
        return QString::fromLatin1(e.what());
    }
    return QString();
}
} // namespace

// Each row names a record (1 or 2), a field of the everyKind table and the describe text expected
// for it.
void VolgaTableTest::values_data()
{
    QTest::addColumn<int>("record");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    const char* const rows[][3] = {
        {"1", "SI", "int:-12"},
        {"1", "IN", "int:-100000"},
        {"1", "LI", "int:-5000000000"},
        {"1", "BO", "true"},
        {"1", "FL", "float:3.25"},
        {"1", "CU", "float:1234.5"},
        {"1", "DA", "date:730120"},
        {"1", "TI", "time:45296789"},
        {"1", "DT", "datetime:730120+45296789"},
        {"1", "AU", "int:1"},
        {"1", "TX", "text:Barolo"},
        {"1", "ST", "text:Nebbiolo da Langhe, affinato in botte"},
        {"1", "BL", "bytes:0001ff"},
        {"1", "ME", "text:memo"},
        {"1", "FM", "text:{\\rtf1}"},
        {"1", "GR", "bytes:47494638"},
        // Zeros and empty texts are not stored; what a missing value reads as depends on the kind.
        {"2", "SI", "int:0"},
        {"2", "IN", "int:0"},
        {"2", "LI", "null"},
        {"2", "BO", "false"},
        {"2", "FL", "float:0"},
        {"2", "CU", "float:0"},
        {"2", "DA", "null"},
        {"2", "TI", "time:0"},
        {"2", "DT", "null"},
        {"2", "TX", "null"},
        {"2", "ST", "null"},
        {"2", "BL", "null"},
        {"2", "ME", "null"},
        {"2", "FM", "null"},
        {"2", "GR", "null"},
    };
    // Rows are named like "2 LI"; the record number is parsed from the same string.
    for (const auto& row : rows)
        QTest::addRow("%s %s", row[0], row[1]) << QByteArray(row[0]).toInt() << row[1] << row[2];
}

// Reaches the wanted record by calling next() record - 1 times from the first record.
void VolgaTableTest::values()
{
    QFETCH(int, record);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    TVolgaTable t;
    t.openFromBytes(VolgaSampleTables::everyKind().bytes());
    QCOMPARE(t.recordCount(), std::size_t(2));
    for (int i = 1; i < record; ++i)
        t.next();
    QCOMPARE(describe(t, field.toStdString()), expected);
}

// Kinds are numbered 1 to 16 in the order everyKind declares its fields, so each kind equals its
// index + 1. Offsets are running sums of slot sizes: SI at 0, IN at 2, LI at 6, BO at 14. TX, an
// inline text of length 10, takes 11 bytes, while ST, an 's' field of length 40, takes 4. "XXX"
// comes from the prefix the writer puts on every entry.
void VolgaTableTest::fieldLayout()
{
    TVolgaTable t;
    t.openFromBytes(VolgaSampleTables::everyKind().bytes());
    const std::vector<std::uint16_t> slots = {2, 4, 8, 2, 8, 8, 4, 4, 8, 4, 11, 4, 8, 8, 8, 8};
    QCOMPARE(t.fields().size(), slots.size());
    std::uint32_t offset = 0;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const TVolgaField& f = t.fields()[i];
        QCOMPARE(int(f.kind()), int(i) + 1);
        QCOMPARE(f.slotSize(), slots[i]);
        QCOMPARE(f.offset(), offset);
        QCOMPARE(f.qualifier(), std::string("XXX"));
        offset += slots[i];
    }
    QCOMPARE(t.fieldByName("TX").declaredLength(), 10);
    QCOMPARE(t.fieldByName("ST").declaredLength(), 40);
    QCOMPARE(t.fieldByName("FL").declaredLength(), 0);
    QVERIFY(t.fieldByName("AU").isNumeric());
    QVERIFY(!t.fieldByName("BO").isNumeric());
    QCOMPARE(t.autoIncFieldName(), std::string("AU"));
}

// Map bytes 4, 1 and 2 give fewer bytes than the slots of 8, 2 and 4. The given bytes fill each
// slot from its low end, and the rest stay zero. FL gets 00 00 f0 3f, so its bits are 0x3ff00000.
// SI gets ff and reads 255, with no sign extension. IN gets 34 12 and reads 0x1234.
void VolgaTableTest::partialSlotFillsFromItsStart()
{
    VolgaWriter w;
    w.addField("FL", 'f');
    w.addField("SI", 'l');
    w.addField("IN", 'i');
    w.addRawRecord({4, 1, 2, 0x00, 0x00, 0xf0, 0x3f, 0xff, 0x34, 0x12});
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    const std::uint64_t bits = 0x3ff00000;
    double expected;
    std::memcpy(&expected, &bits, sizeof expected);
    QCOMPARE(t.asFloat("FL"), expected);
    QCOMPARE(t.asInteger("SI"), std::int64_t(255));
    QCOMPARE(t.asInteger("IN"), std::int64_t(0x1234));
}

// In record 1, SHORT gets "a\0bc" and stops at the zero, giving "a". NOTE holds 8 bytes but its
// declared length 5 cuts it to "abcde". MEMO keeps its embedded zero.
void VolgaTableTest::textsStopAtZeroAndDeclaredLength()
{
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    w.addTextField("SHORT", 4);
    w.addField("NOTE", 's', 5);
    w.addField("MEMO", 'm');
    // Map byte 14 fills the terminator place of a 13-character slot; the value still stops at 13.
    const std::string record = std::string("\x0e\x04\x04\x04", 4) + "ABCDEFGHIJKLMN" +
                               std::string("a\0bc", 4) + std::string("\x08\0\0\0abcdefgh", 12) +
                               std::string("\x03\0\0\0x\0y", 7);
    w.addRawRecord(std::vector<std::uint8_t>(record.begin(), record.end()));
    // Map 3, 0, 4, 0: CODICE gets the slot bytes 0 'z' 'z', and NOTE gets a 4-byte length of zero.
    w.addRawRecord({3, 0, 4, 0, 0, 'z', 'z', 0, 0, 0, 0});
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QCOMPARE(t.asString("CODICE"), std::string("ABCDEFGHIJKLM"));
    QCOMPARE(t.asString("SHORT"), std::string("a"));
    QCOMPARE(t.asString("NOTE"), std::string("abcde"));
    QCOMPARE(t.asString("MEMO"), std::string("x\0y", 3));
    t.next();
    // A held text of no bytes is null; a slot that is not all zero is a text, empty when it starts with
    // a zero.
    QVERIFY(t.isNull("NOTE"));
    QVERIFY(t.isNull("MEMO"));
    QVERIFY(!t.isNull("CODICE"));
    QCOMPARE(t.asString("CODICE"), std::string());
}

// Each row is a raw entry of the form qualifier.name code[length][~default[~second]] and the parse
// expected from it. Kind numbers follow fieldLayout: 11 inline text, 12 's', 5 Float, 2 Integer, 6
// Currency. An inline length comes from the code character as a digit, or as a letter minus 55,
// and the slot is that length + 1.
void VolgaTableTest::fieldDescriptions_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("qualifier");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("defaultText");
    QTest::addColumn<QString>("secondText");
    // An 's' entry without digits reads as length 100.
    QTest::newRow("s without digits") << QByteArray("XXX.NOTE s") << "XXX"
                                      << "NOTE" << 12 << 100 << 4 << ""
                                      << "";
    // With no dot, the qualifier defaults to "XXX". 'D' is 68 - 55 = 13, so the slot is 14.
    QTest::newRow("inline without qualifier") << QByteArray("CODICE D") << "XXX"
                                              << "CODICE" << 11 << 13 << 14 << ""
                                              << "";
    QTest::newRow("inline 0") << QByteArray("XXX.E 0") << "XXX"
                              << "E" << 11 << 0 << 1 << ""
                              << "";
    QTest::newRow("inline Z") << QByteArray("XXX.E Z") << "XXX"
                              << "E" << 11 << 35 << 36 << ""
                              << "";
    // The letter rule holds beyond 'Z': 'x' is 120, and 120 - 55 = 65.
    QTest::newRow("unlisted code") << QByteArray("XXX.E x") << "XXX"
                                   << "E" << 11 << 65 << 66 << ""
                                   << "";
    QTest::newRow("s with both texts") << QByteArray("T.DESCR s50~dflt~extra") << "T"
                                       << "DESCR" << 12 << 50 << 4 << "dflt"
                                       << "extra";
    // A single tilde fills secondText and leaves defaultText empty.
    QTest::newRow("single tilde") << QByteArray("XXX.Q f~only") << "XXX"
                                  << "Q" << 5 << 0 << 8 << ""
                                  << "only";
    // Only the first dot splits, so the name keeps the rest, "B.C".
    QTest::newRow("first dot splits") << QByteArray("A.B.C i") << "A"
                                      << "B.C" << 2 << 0 << 4 << ""
                                      << "";
    QTest::newRow("underscore kept") << QByteArray("XXX.PREZZO_ACQ c") << "XXX"
                                     << "PREZZO_ACQ" << 6 << 0 << 8 << ""
                                     << "";
}

// The code handed to addRawFieldEntry is not written to the image, and no records are added, so
// the reader sees only the entry text.
void VolgaTableTest::fieldDescriptions()
{
    QFETCH(QByteArray, entry);
    QFETCH(QString, qualifier);
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(int, length);
    QFETCH(int, slot);
    QFETCH(QString, defaultText);
    QFETCH(QString, secondText);
    VolgaWriter w;
    w.addRawFieldEntry(entry.toStdString(), 'i');
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QCOMPARE(t.fields().size(), std::size_t(1));
    const TVolgaField& f = t.fields().front();
    QCOMPARE(QString::fromStdString(f.qualifier()), qualifier);
    QCOMPARE(QString::fromStdString(f.name()), name);
    QCOMPARE(int(f.kind()), kind);
    QCOMPARE(f.declaredLength(), length);
    QCOMPARE(int(f.slotSize()), slot);
    QCOMPARE(QString::fromStdString(f.defaultText()), defaultText);
    QCOMPARE(QString::fromStdString(f.secondText()), secondText);
}

void VolgaTableTest::notesBlock_data()
{
    QTest::addColumn<int>("records");
    QTest::addColumn<QString>("notes");
    QTest::newRow("with records") << 2 << "Cantina del 2003";
    QTest::newRow("no records") << 0 << "xy";
    QTest::newRow("empty notes, no records") << 0 << "";
    // Notes that are set but empty are still written as '*' with a zero length, ahead of the
    // records.
    QTest::newRow("empty notes with records") << 1 << "";
}

// The notes come before the records in the body, so reading "C0" shows the notes length was
// skipped correctly.
void VolgaTableTest::notesBlock()
{
    QFETCH(int, records);
    QFETCH(QString, notes);
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    for (int i = 0; i < records; ++i)
        w.addRecord({std::string("C") + std::to_string(i)});
    w.setNotes(notes.toStdString());
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QCOMPARE(QString::fromStdString(t.notes()), notes);
    QCOMPARE(t.recordCount(), std::size_t(records));
    if (records > 0)
        QCOMPARE(t.asString("CODICE"), std::string("C0"));
}

// With no records the table is open and at eof, and accessors return null text and date 0 rather
// than throwing.
void VolgaTableTest::emptyTableIsAtEnd()
{
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    w.addField("DATA", 'd');
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QVERIFY(t.isOpen());
    QVERIFY(t.eof());
    QCOMPARE(t.recordCount(), std::size_t(0));
    QVERIFY(t.isNull("CODICE"));
    QCOMPARE(t.asDate("DATA"), 0);
}

// The writer marks protected tables 'P' and error images 'E'. Any other kind byte, lower case and
// zero included, must read as a plain table.
void VolgaTableTest::kindBytesOtherThanPAndEReadPlain_data()
{
    QTest::addColumn<char>("kind");
    QTest::newRow("S") << 'S';
    QTest::newRow("X") << 'X';
    QTest::newRow("zero") << '\0';
    QTest::newRow("lower p") << 'p';
    QTest::newRow("lower e") << 'e';
}

void VolgaTableTest::kindBytesOtherThanPAndEReadPlain()
{
    QFETCH(char, kind);
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    w.addRecord({std::string("A1")});
    w.setKindByte(kind);
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QCOMPARE(t.asString("CODICE"), std::string("A1"));
}

// ID, the first 'a' field, sets the reading order; SECOND, also 'a', plays no part. The record
// with no ID value comes first.
void VolgaTableTest::autoIncrementOrdersRecords()
{
    VolgaWriter w;
    w.addTextField("NAME", 5);
    w.addField("ID", 'a');
    w.addField("SECOND", 'a');
    w.addRecord({std::string("three"), std::int64_t(3), std::int64_t(1)});
    w.addRecord({std::string("one"), std::int64_t(1), std::int64_t(3)});
    w.addRecord({std::string("two"), std::int64_t(2), std::int64_t(2)});
    w.addRecord({std::string("twoB"), std::int64_t(2), std::int64_t(0)});
    w.addRecord({std::string("zero"), Value(), std::int64_t(9)});
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QCOMPARE(t.autoIncFieldName(), std::string("ID"));
    QStringList order;
    for (; !t.eof(); t.next())
        order << QString::fromStdString(t.asString("NAME"));
    // Equal counters keep their file order.
    QCOMPARE(order, QStringList({"zero", "one", "two", "twoB", "three"}));
}

// Five records are stored but three are declared, and only the first three are read. The trailing
// bytes lie outside the image length the writer puts in the first four bytes.
void VolgaTableTest::declaredCountBelowStoredReadsFirstRecords()
{
    VolgaWriter w;
    w.addField("N", 'i');
    for (int i = 1; i <= 5; ++i)
        w.addRecord({std::int64_t(i)});
    w.setDeclaredRecordCount(3);
    w.setTrailingBytes({0xff, 0xff, 0xff});
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QCOMPARE(t.recordCount(), std::size_t(3));
    std::vector<std::int64_t> seen;
    for (; !t.eof(); t.next())
        seen.push_back(t.asInteger("N"));
    QCOMPARE(seen, std::vector<std::int64_t>({1, 2, 3}));
}

// next() past the last record sets eof but stays on that record, so N still reads 20. first()
// clears eof.
void VolgaTableTest::navigationStaysOnLastRecord()
{
    VolgaWriter w;
    w.addField("N", 'i');
    w.addRecord({std::int64_t(10)});
    w.addRecord({std::int64_t(20)});
    TVolgaTable t;
    t.openFromBytes(w.bytes());
    QVERIFY(!t.eof());
    t.next();
    QVERIFY(!t.eof());
    t.next();
    QVERIFY(t.eof());
    QCOMPARE(t.asInteger("N"), std::int64_t(20));
    t.first();
    QVERIFY(!t.eof());
    QCOMPARE(t.asInteger("N"), std::int64_t(10));
}

// Field names match without regard to case. findField returns null for unknown names while
// accessors throw. Some conversions across kinds are allowed: asFloat on SmallInt, asInteger on
// Boolean, and asDateTime on a Date, which gives the day × 86400000 ms. After close, even isNull
// throws.
void VolgaTableTest::fieldLookupAndAccessorsCheckKinds()
{
    TVolgaTable t;
    t.openFromBytes(VolgaSampleTables::everyKind().bytes());
    QVERIFY(t.findField("tx") != nullptr);
    QVERIFY(t.findField("NOPE") == nullptr);
    QCOMPARE(t.asString("tx"), std::string("Barolo"));
    auto message = [&](auto call) -> QString {
        try {
            call();
        } catch (const VolgaError& e) {
            return QString::fromLatin1(e.what());
        }
        return QString();
    };
    QCOMPARE(message([&] { t.asString("NOPE"); }), QStringLiteral("Field 'NOPE' not found"));
    QCOMPARE(message([&] { t.asString("FL"); }), QStringLiteral("Field 'FL' cannot be read as text"));
    QCOMPARE(message([&] { t.asInteger("FL"); }), QStringLiteral("Field 'FL' cannot be read as an integer"));
    QCOMPARE(message([&] { t.asDate("TX"); }), QStringLiteral("Field 'TX' cannot be read as a date"));
    QCOMPARE(t.asFloat("SI"), -12.0);
    QCOMPARE(t.asInteger("BO"), std::int64_t(1));
    QCOMPARE(t.asDateTime("DA"), 730120.0 * 86400000.0);
    t.close();
    QCOMPARE(message([&] { t.isNull("SI"); }),
             QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// The database path gains a trailing "/", and a bare table name is appended to it.
void VolgaTableTest::opensFilesUnderDatabaseFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    VolgaWriter w;
    w.addTextField("CODICE", 13);
    w.addRecord({std::string("A1")});
    QVERIFY(w.writeFile(dir.filePath("sorvena3.d").toStdString()));

    TVolgaDatabase db;
    db.setDatabasePath(dir.path().toStdString());
    QCOMPARE(db.databasePath(), dir.path().toStdString() + "/");
    TVolgaTable t;
    t.setDatabase(&db);
    t.setTableName("sorvena3.d");
    QCOMPARE(t.path(), db.databasePath() + "sorvena3.d");
    t.open();
    QCOMPARE(t.asString("CODICE"), std::string("A1"));

    // A name with a folder part is taken as it is.
    TVolgaTable full;
    full.setDatabase(&db);
    full.setTableName(dir.filePath("sorvena3.d").toStdString());
    QCOMPARE(full.path(), dir.filePath("sorvena3.d").toStdString());
    full.open();
    QCOMPARE(full.recordCount(), std::size_t(1));
}

// The error names the joined full path, so the missing file can be located from the message alone.
void VolgaTableTest::missingFileNamesFullPath()
{
    QTemporaryDir dir;
    TVolgaDatabase db;
    db.setDatabasePath(dir.path().toStdString());
    TVolgaTable t;
    t.setDatabase(&db);
    t.setTableName("giornale3.d");
    QCOMPARE(openError(t), QString("Error opening file " + dir.path() + "/giornale3.d"));
    QVERIFY(!t.isOpen());
    // A folder is no table file either.
    t.setTableName(dir.path().toStdString());
    QCOMPARE(openError(t), QString("Error opening file " + dir.path()));
}

// Giving the same name again keeps the table open; a different name closes it.
void VolgaTableTest::newTableNameClosesTable()
{
    QTemporaryDir dir;
    VolgaWriter w;
    w.addField("N", 'i');
    w.addRecord({std::int64_t(1)});
    const std::string path = dir.filePath("a.d").toStdString();
    QVERIFY(w.writeFile(path));
    TVolgaTable t;
    t.setTableName(path);
    t.open();
    t.setTableName(path);
    QVERIFY(t.isOpen());
    t.setTableName(dir.filePath("b.d").toStdString());
    QVERIFY(!t.isOpen());
}

QTEST_APPLESS_MAIN(VolgaTableTest)
#include "VolgaTableTest.moc"
