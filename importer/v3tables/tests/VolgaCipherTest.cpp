/*
 * Known-answer checks for the Sapphire2 cipher, the CRC-16/MODBUS checksum and VolgaDate's
 * conversions between calendar dates and day numbers. Cipher rows must encipher to the given bytes
 * and decipher back, CRC rows must match exactly, and each date must convert both ways and match
 * Qt's Julian day shifted by a fixed offset.
 */
#include "Crc16Modbus.h"
#include "Sapphire2.h"
#include "VolgaDate.h"

#include <QtTest>

class VolgaCipherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sapphire_data();
    void sapphire();
    void crc_data();
    void crc();
    void crcOverStoredBytesEndsAtZero();
    void dayNumbers_data();
    void dayNumbers();
};

namespace {
// Takes the cipher by value, so each call starts from a fresh copy of the keyed state instead of
// one already advanced by the other direction.
QByteArray run(Sapphire2 cipher, QByteArray data, bool encipher)
{
    auto* p = reinterpret_cast<std::uint8_t*>(data.data());
    if (encipher)
        cipher.encipher(p, static_cast<std::size_t>(data.size()));
    else
        cipher.decipher(p, static_cast<std::size_t>(data.size()));
    return data;
}
} // namespace

void VolgaCipherTest::sapphire_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<QByteArray>("cipher");
    QTest::newRow("hello, secret") << QByteArray("secret") << QByteArray("Hello, cellar!")
                                   << QByteArray::fromHex("4a54e01255c6991e40bf279c4b22");
    QTest::newRow("guid, pass") << QByteArray("pass") << QByteArray("{01234567-89AB-CDEF-0123-456789ABCDEF}")
                                << QByteArray::fromHex(
                                       "ee79b0f89e1223124b15d6835a6dce7ece4415b119b13b04bc804f48f8"
                                       "35134efe0607fc60b9");
    // An empty key still produces a keystream, pinned here over sixteen zero bytes.
    QTest::newRow("zeros, empty key")
        << QByteArray() << QByteArray(16, '\0') << QByteArray::fromHex("f9fcef08ef0b0ee3ebf5f7e0cced090c");
    // The one-byte key reaches the twelfth-try rule of the key set-up.
    QTest::newRow("hello, c") << QByteArray("c") << QByteArray("Hello, cellar!")
                              << QByteArray::fromHex("8830561fcfe1aba08b729b52c444");
    QTest::newRow("zeros, c") << QByteArray("c") << QByteArray(16, '\0')
                              << QByteArray::fromHex("c015d90b1e91b3c3febae29db7e850a1");
}

void VolgaCipherTest::sapphire()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, plain);
    QFETCH(QByteArray, cipher);
    const Sapphire2 keyed(key.toStdString());
    QCOMPARE(run(keyed, plain, true).toHex(), cipher.toHex());
    QCOMPARE(run(keyed, cipher, false), plain);
}

void VolgaCipherTest::crc_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("crc");
    QTest::newRow("check string") << QByteArray("123456789") << 0x4B37;
    // Empty input returns the initial register value 0xFFFF unchanged.
    QTest::newRow("empty") << QByteArray() << 0xFFFF;
    QTest::newRow("guid") << QByteArray("{01234567-89AB-CDEF-0123-456789ABCDEF}") << 0x1B1E;
}

void VolgaCipherTest::crc()
{
    QFETCH(QByteArray, data);
    QFETCH(int, crc);
    QCOMPARE(Crc16Modbus::compute(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                  static_cast<std::size_t>(data.size())),
             crc);
}

void VolgaCipherTest::crcOverStoredBytesEndsAtZero()
{
    // Appending the text's CRC, 0x1B1E from crc_data, low byte first as 1e 1b, makes the CRC over
    // text plus check bytes zero, so a stored check verifies in one pass.
    const QByteArray stored =
        QByteArray("{01234567-89AB-CDEF-0123-456789ABCDEF}") + QByteArray::fromHex("1e1b");
    QCOMPARE(Crc16Modbus::compute(reinterpret_cast<const std::uint8_t*>(stored.constData()),
                                  static_cast<std::size_t>(stored.size())),
             0);
}

void VolgaCipherTest::dayNumbers_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<qint64>("number");
    QTest::newRow("first day") << 1 << 1 << 1 << qint64(1);
    // Year 0 exists in this count, so day 0 is 0000-12-31, one day before day 1.
    QTest::newRow("day before") << 0 << 12 << 31 << qint64(0);
    QTest::newRow("1899-12-30") << 1899 << 12 << 30 << qint64(693594);
    QTest::newRow("1970-01-01") << 1970 << 1 << 1 << qint64(719163);
    QTest::newRow("2000-01-01") << 2000 << 1 << 1 << qint64(730120);
    // 730179 is 730120 plus 59, so 2000 gets its February 29.
    QTest::newRow("2000-02-29") << 2000 << 2 << 29 << qint64(730179);
    // 693655 is 693594 plus 61: 1 day to 1899-12-31, 31 for January and 28 for February reach
    // 1900-02-28 at +60, so 1900 is treated as not leap.
    QTest::newRow("1900-03-01") << 1900 << 3 << 1 << qint64(693655);
    QTest::newRow("9999-12-31") << 9999 << 12 << 31 << qint64(3652059);
}

void VolgaCipherTest::dayNumbers()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(qint64, number);
    QCOMPARE(VolgaDate::toDayNumber(year, month, day), number);
    const VolgaDate date = VolgaDate::fromDayNumber(number);
    QCOMPARE(date.year, year);
    QCOMPARE(date.month, month);
    QCOMPARE(date.day, day);
    // Day numbers line up with Qt's Julian days, which the importer relies on.
    if (year > 0)
        QCOMPARE(QDate(year, month, day).toJulianDay(), number + 1721425);
}

QTEST_APPLESS_MAIN(VolgaCipherTest)
#include "VolgaCipherTest.moc"
