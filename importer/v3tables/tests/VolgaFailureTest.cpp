/*
 * Opens malformed tables built with VolgaWriter and compares the exact VolgaError text, which
 * carries the Error opening table prefix for most failures but not for notes read errors or record
 * list capacity errors. failures() runs a table of one-defect files; two further tests cut valid
 * files at every byte of the header or of the last record, and a last test reopens a table with a
 * broken file to check that no earlier state survives.
 */
#include "TVolgaTable.h"
#include "VolgaError.h"
#include "VolgaWriter.h"

#include <QtTest>

using Bytes = std::vector<std::uint8_t>;
// Registers the byte vector so it can be a QTest data column.
Q_DECLARE_METATYPE(Bytes)

class VolgaFailureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void failures_data();
    void failures();
    void headerCutAnywhereIsCorruption();
    void fileEndingInsideLastRecord();
    void failedOpenLeavesTableClosed();
};

namespace {
// Returns an empty string when the open succeeds, so a row expecting an error then fails its
// compare.
QString openError(const Bytes& bytes)
{
    TVolgaTable t;
    try {
        t.openFromBytes(bytes);
    } catch (const VolgaError& e) {
        return QString::fromLatin1(e.what());
    }
    return QString();
}

// Field names follow the code: CODICE for D, made as a 13-byte text field, NOTE for s and F
// otherwise, matching the names in the expected messages.
VolgaWriter oneField(char code, int length = 0)
{
    VolgaWriter w;
    if (code == 'D')
        w.addTextField("CODICE", 13);
    else
        w.addField(code == 's' ? "NOTE" : "F", code, length);
    return w;
}

// The writer is taken by value, so each row appends its raw record to its own copy.
Bytes withRecord(VolgaWriter w, const Bytes& record)
{
    w.addRawRecord(record);
    return w.bytes();
}

Bytes withSection(const std::string& section, std::int32_t fieldCount)
{
    VolgaWriter w;
    w.setRawFieldSection(Bytes(section.begin(), section.end()));
    w.setFieldCount(fieldCount);
    return w.bytes();
}

Bytes fromText(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}
} // namespace

void VolgaFailureTest::failures_data()
{
    QTest::addColumn<Bytes>("bytes");
    QTest::addColumn<QString>("message");
    const QString prefix = QStringLiteral("Error opening table: ");

    VolgaWriter error;
    // The explicit length keeps the embedded NUL and trailing text in the error block; the
    // expected message ends at the NUL.
    error.setErrorText(std::string("Disk full\0ignored", 17));
    QTest::newRow("error file") << error.bytes() << prefix + "Disk full";
    QTest::newRow("empty file") << Bytes() << prefix + "Buffer structure corruption!";

    VolgaWriter negativeSection = oneField('i');
    negativeSection.setFieldSectionLength(-1);
    QTest::newRow("negative section length")
        << negativeSection.bytes() << prefix + "Buffer structure corruption!";
    VolgaWriter longSection = oneField('i');
    longSection.setFieldSectionLength(1000);
    QTest::newRow("section past end") << longSection.bytes() << prefix + "Buffer structure corruption!";
    VolgaWriter negativeFields = oneField('i');
    negativeFields.setFieldCount(-1);
    QTest::newRow("negative field count")
        << negativeFields.bytes() << prefix + "Buffer structure corruption!";
    // A bad length after s reports corruption, not the section error used for the entries below.
    QTest::newRow("s length not a number")
        << withSection("XXX.NOTE s4x\x12\x14", 1) << prefix + "Buffer structure corruption!";
    QTest::newRow("s length missing before tilde")
        << withSection("XXX.NOTE s~a~b\x12\x14", 1) << prefix + "Buffer structure corruption!";

    // Each of these sections differs from a valid one-field section by the single defect the row
    // names.
    const QString section = prefix + "Error in buffer structure (field description section)";
    QTest::newRow("entry without end byte") << withSection("XXX.A i\x14", 1) << section;
    QTest::newRow("fewer entries than fields") << withSection("XXX.A i\x12\x14", 2) << section;
    QTest::newRow("empty entry") << withSection("\x12XXX.A i\x12\x14", 2) << section;
    QTest::newRow("entry without code") << withSection("XXX.A\x12\x14", 1) << section;
    QTest::newRow("code below digits") << withSection("XXX.A (\x12\x14", 1) << section;
    VolgaWriter badSectionAndCount = oneField('i');
    badSectionAndCount.setRawFieldSection(fromText("XXX.A i"));
    badSectionAndCount.setDeclaredRecordCount(-1);
    // A record count of -1 alone gives the capacity message, so getting the section message shows
    // the section is checked first.
    QTest::newRow("section checked before count") << badSectionAndCount.bytes() << section;

    // The map byte per field must match the field's fixed width; record numbers in the message
    // start at 1.
    QTest::newRow("inline 13 with 15 bytes")
        << withRecord(oneField('D'),
                      Bytes{15, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o'})
        << prefix + "Field 'CODICE' has wrong length 15 in record 1";
    QTest::newRow("integer with 5 bytes") << withRecord(oneField('i'), Bytes{5, 1, 2, 3, 4, 5})
                                          << prefix + "Field 'F' has wrong length 5 in record 1";
    QTest::newRow("s with map byte 2") << withRecord(oneField('s'), Bytes{2, 1, 0})
                                       << prefix + "Field 'NOTE' has wrong length 2 in record 1";
    QTest::newRow("blob with map byte 8") << withRecord(oneField('o'), Bytes{8, 1, 0, 0, 0, 0, 0, 0, 0})
                                          << prefix + "Field 'F' has wrong length 8 in record 1";

    VolgaWriter secondRecord = oneField('s');
    secondRecord.addRecord({std::string("ok")});
    // The valid record added before the raw one makes the bad record number 2.
    QTest::newRow("s count 8192 in record 2")
        << withRecord(secondRecord, Bytes{4, 0x00, 0x20, 0, 0})
        << prefix + "String field 'NOTE' has wrong length 8192 in record 2";
    // Counts of -1 and 2^30 fail the length check itself; the s field says String and the blob
    // codes say BLOB.
    QTest::newRow("s count -1") << withRecord(oneField('s'), Bytes{4, 0xff, 0xff, 0xff, 0xff})
                                << prefix + "String field 'NOTE' has wrong length -1 in record 1";
    QTest::newRow("blob count -1") << withRecord(oneField('g'), Bytes{4, 0xff, 0xff, 0xff, 0xff})
                                   << prefix + "BLOB field 'F' has wrong length -1 in record 1";
    QTest::newRow("blob count 2^30") << withRecord(oneField('m'), Bytes{4, 0x00, 0x00, 0x00, 0x40})
                                     << prefix + "BLOB field 'F' has wrong length 1073741824 in record 1";
    // 2^30-1 passes the length check, then fails because the buffer holds none of those bytes.
    QTest::newRow("blob count 2^30-1 past end")
        << withRecord(oneField('o'), Bytes{4, 0xff, 0xff, 0xff, 0x3f}) << prefix + "Unexpected end of buffer";

    VolgaWriter fewer = oneField('i');
    for (int i = 1; i <= 3; ++i)
        fewer.addRecord({std::int64_t(i)});
    fewer.setDeclaredRecordCount(5);
    QTest::newRow("5 declared, 3 stored")
        << fewer.bytes() << prefix + "Number of records read (3) does not match declared record count (5)";

    VolgaWriter notesPastEnd = oneField('i');
    notesPastEnd.setRawNotesBlock({'*', 50, 0, 'a', 'b', 'c'});
    // Notes block errors surface without the prefix.
    QTest::newRow("notes past end") << notesPastEnd.bytes() << QStringLiteral("Stream read error");
    VolgaWriter negativeNotes = oneField('i');
    negativeNotes.setRawNotesBlock({'*', 0xff, 0xff});
    QTest::newRow("negative notes length") << negativeNotes.bytes() << QStringLiteral("Stream read error");

    VolgaWriter negativeCount = oneField('i');
    negativeCount.setDeclaredRecordCount(-1);
    // Capacity errors also lack the prefix; 134217728 is one past maxRecordCount, while 134217727
    // passes and fails on the count mismatch instead.
    QTest::newRow("count -1") << negativeCount.bytes() << QStringLiteral("List capacity out of bounds (-1)");
    VolgaWriter hugeCount = oneField('i');
    hugeCount.setDeclaredRecordCount(134217728);
    QTest::newRow("count 2^27") << hugeCount.bytes()
                                << QStringLiteral("List capacity out of bounds (134217728)");
    VolgaWriter largestCount = oneField('i');
    largestCount.addRecord({std::int64_t(1)});
    largestCount.setDeclaredRecordCount(134217727);
    QTest::newRow("count 2^27-1")
        << largestCount.bytes()
        << prefix + "Number of records read (1) does not match declared record count (134217727)";

    VolgaWriter locked = oneField('i');
    locked.setPassword("Rosso");
    // The table is opened with no password set, so the protected header is refused.
    QTest::newRow("protected, no password")
        << locked.bytes() << prefix + "Invalid password. Table cannot be open";
}

void VolgaFailureTest::failures()
{
    QFETCH(Bytes, bytes);
    QFETCH(QString, message);
    QCOMPARE(openError(bytes), message);
}

void VolgaFailureTest::headerCutAnywhereIsCorruption()
{
    for (bool locked : {false, true}) {
        VolgaWriter w;
        w.addTextField("CODICE", 13);
        w.addField("NOTE", 's');
        if (locked)
            w.setPassword("Rosso");
        const Bytes full = w.bytes();
        // Image length, kind, check block when protected, three counts, and the two entries.
        const std::size_t headerEnd =
            17 + (locked ? 40 : 0) + std::string("XXX.CODICE D\x12XXX.NOTE s\x12\x14").size();
        QCOMPARE(full.size(), headerEnd);
        for (std::size_t cut = 0; cut < headerEnd; ++cut) {
            TVolgaTable t;
            // The right password is set so protected cuts fail on structure, and even a cut of
            // zero bytes must report corruption rather than a password error.
            t.setPassword(locked ? "Rosso" : "");
            try {
                t.openFromBytes(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
                QFAIL(qPrintable(QStringLiteral("cut at %1 opened").arg(cut)));
            } catch (const VolgaError& e) {
                QCOMPARE(QString::fromLatin1(e.what()),
                         QStringLiteral("Error opening table: Buffer structure corruption!"));
            }
            t.setPassword("");
        }
    }
}

void VolgaFailureTest::fileEndingInsideLastRecord()
{
    VolgaWriter w;
    w.addField("N", 'i');
    w.addTextField("CODICE", 13);
    w.addField("NOTE", 's');
    w.addField("PIC", 'g');
    w.addRecord({std::int64_t(1), std::string("A1"), std::string("first"), std::string("xyz")});
    const std::size_t firstEnd = w.bytes().size();
    w.addRecord({std::int64_t(2), std::string("B2"), std::string("second"), std::string("uvw")});
    const Bytes full = w.bytes();
    // The second record's map is one byte per field, 4 bytes here: cuts at firstEnd through
    // firstEnd+3 leave the loader one record short, and later cuts leave a full map with its
    // values missing.
    for (std::size_t cut = firstEnd; cut < full.size(); ++cut) {
        // Inside the length map fewer bytes than a map remain, so the loading stops short instead.
        const QString expected =
            cut < firstEnd + 4
                ? QStringLiteral(
                      "Error opening table: Number of records read (1) does not match declared record "
                      "count (2)")
                : QStringLiteral("Error opening table: Unexpected end of buffer");
        QCOMPARE(openError(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut))), expected);
    }
}

// A failed open on an already open table must leave it closed with no records and no fields, not
// holding the earlier table's state.
void VolgaFailureTest::failedOpenLeavesTableClosed()
{
    VolgaWriter good;
    good.addField("N", 'i');
    good.addRecord({std::int64_t(1)});
    TVolgaTable t;
    t.openFromBytes(good.bytes());
    QVERIFY(t.isOpen());
    Bytes broken = good.bytes();
    // Removing the last byte cuts the single record short.
    broken.pop_back();
    QVERIFY_THROWS_EXCEPTION(VolgaError, t.openFromBytes(broken));
    QVERIFY(!t.isOpen());
    QCOMPARE(t.recordCount(), std::size_t(0));
    QVERIFY(t.fields().empty());
}

QTEST_APPLESS_MAIN(VolgaFailureTest)
#include "VolgaFailureTest.moc"
