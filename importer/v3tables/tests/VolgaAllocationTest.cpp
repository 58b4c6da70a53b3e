/*
 * Replaces the global operator new and delete with malloc-backed versions that record the largest
 * single request while watching is set, then opens tables declaring huge record counts, field
 * counts or blob lengths. Each case must fail with its exact message, or for fieldless records
 * succeed with every record counted, while no single allocation reaches 4096 bytes.
 */
#include "TVolgaTable.h"
#include "VolgaError.h"
#include "VolgaWriter.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <new>

// The reader must size its memory by what the file holds, not by the counts it declares; this test
// watches the largest single request that reaches operator new while a table opens.
namespace {
std::atomic<bool> watching{false};
std::atomic<std::size_t> largest{0};

// Zero-byte requests ask malloc for one byte, since malloc(0) may return null and would then be
// mistaken for exhaustion.
void* allocate(std::size_t size)
{
    if (watching && size > largest)
        largest = size;
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
// Every replaced form, sized ones included, releases with free because every allocation above came
// from malloc.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

class VolgaAllocationTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hugeDeclaredCounts_data();
    void hugeDeclaredCounts();
    void fieldlessRecordsTakeNoMemory();
};

void VolgaAllocationTest::hugeDeclaredCounts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    VolgaWriter records;
    records.addField("ID", 'a');
    records.addField("N", 'i');
    records.addRecord({std::int64_t(1), std::int64_t(7)});
    // The parser's maximum count with one stored record must end in the count mismatch with no
    // allocation sized by the declared count.
    records.setDeclaredRecordCount(134217727);
    std::vector<std::uint8_t> bytes = records.bytes();
    QTest::newRow("134217727 records")
        << QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()))
        << "Error opening table: Number of records read (1) does not match declared record count (134217727)";

    VolgaWriter fields;
    fields.addField("N", 'i');
    // Field count 2^31-1 against a single entry fails in the section check.
    fields.setFieldCount(0x7fffffff);
    bytes = fields.bytes();
    QTest::newRow("2^31-1 fields")
        << QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()))
        << "Error opening table: Error in buffer structure (field description section)";

    VolgaWriter blob;
    blob.addField("PIC", 'o');
    // Blob length 2^30-1 must be checked against the remaining bytes before any buffer of that
    // size is requested.
    blob.addRawRecord({4, 0xff, 0xff, 0xff, 0x3f});
    bytes = blob.bytes();
    QTest::newRow("1 GiB blob") << QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<int>(bytes.size()))
                                << "Error opening table: Unexpected end of buffer";
}

void VolgaAllocationTest::hugeDeclaredCounts()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    TVolgaTable t;
    QString error;
    // Reset and armed only around the open, and disarmed before QCOMPARE, whose own string
    // allocations would otherwise count.
    largest = 0;
    watching = true;
    try {
        t.openFromBytes(std::move(bytes));
    } catch (const VolgaError& e) {
        error = QString::fromLatin1(e.what());
    }
    watching = false;
    QCOMPARE(error, message);
    QVERIFY2(largest < 4096, qPrintable(QStringLiteral("largest allocation %1 bytes").arg(largest)));
}

void VolgaAllocationTest::fieldlessRecordsTakeNoMemory()
{
    // Records of no fields occupy no bytes, so every declared one is there.
    VolgaWriter w;
    w.setDeclaredRecordCount(134217727);
    TVolgaTable t;
    largest = 0;
    watching = true;
    t.openFromBytes(w.bytes());
    watching = false;
    QCOMPARE(t.recordCount(), std::size_t(134217727));
    QVERIFY(largest < 4096);
}

QTEST_APPLESS_MAIN(VolgaAllocationTest)
#include "VolgaAllocationTest.moc"
