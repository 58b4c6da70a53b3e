/*
 * Checks the AccessDecode helpers on hand-built inputs: Jet 4 text in UTF-16 or its compressed
 * form, Jet 3 text through a Windows code page, day counts turned into calendar moments, and the
 * fixed-width number readers. The text slots pre-fill or reuse the output string, which shows the
 * decoder replaces it. The moment rows mark an out-of-range day with an empty expected string, so
 * one slot checks both the success flag and the fields.
 */
#include "AccessDecode.h"

#include <QtTest>

#include <cmath>
#include <limits>

class AccessDecodeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void jet4Text_data();
    void jet4Text();
    void jet3Text();
    void moment_data();
    void moment();
    void numbers();
};

void AccessDecodeTest::jet4Text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // Without a leading compression mark the bytes are read as little-endian UTF-16 units, two per
    // character.
    QTest::newRow("UTF-16") << QByteArray("B\0a\0r\0\xac\x20", 8) << QStringLiteral("Bar\u20ac");
    // A leading FF FE pair marks compressed text, and what follows is taken one byte per
    // character.
    QTest::newRow("compressed") << QByteArray("\xff\xfe"
                                              "Citt\xe0",
                                              7)
                                << QStringLiteral("Citt\u00e0");
    // Inside compressed text a zero byte switches to two-byte units and the next zero byte
    // switches back, so the four bytes between the zeros give two characters.
    QTest::newRow("compressed with a two-byte stretch") << QByteArray("\xff\xfe"
                                                                      "a \x00\xac\x20\x13\x20\x00 b",
                                                                      12)
                                                        << QStringLiteral("a \u20ac\u2013 b");
    // A surrogate pair must join into one character outside the Basic Multilingual Plane.
    QTest::newRow("pair of surrogates") << QByteArray("\x3c\xd8\x77\xdf", 4) << QStringLiteral("\U0001F377");
    // A high surrogate with no low one after it becomes U+FFFD, and decoding goes on with the next
    // unit.
    QTest::newRow("lone surrogate") << QByteArray("\x3c\xd8x\0", 4) << QStringLiteral("\ufffdx");
    // A trailing odd byte cannot form a unit and is dropped rather than failing the call.
    QTest::newRow("odd last byte ignored") << QByteArray("a\0b", 3) << QStringLiteral("a");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("only the compression mark") << QByteArray("\xff\xfe", 2) << QString();
}

void AccessDecodeTest::jet4Text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The output starts non-empty so every row, the empty ones too, proves the decoder replaces
    // out instead of appending to it.
    std::string out = "left over";
    AccessDecode::jet4Text(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()), out);
    QCOMPARE(QString::fromStdString(out), text);
}

void AccessDecodeTest::jet3Text()
{
    // Bytes above 0x7F depend on the code page passed; with 1252 the 0x80 byte must come out as
    // the euro sign.
    const QByteArray bytes("Ros\xe8 \x80");
    std::string out;
    AccessDecode::jet3Text(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                           std::size_t(bytes.size()), 1252, out);
    QCOMPARE(QString::fromStdString(out), QStringLiteral("Ros\u00e8 \u20ac"));
    // Another Windows code page of the file: Cyrillic.
    const QByteArray cyrillic("\xc2\xe8\xed\xee");
    // out still holds the previous result here, so this call also checks that it is overwritten.
    AccessDecode::jet3Text(reinterpret_cast<const std::uint8_t*>(cyrillic.constData()), 4, 1251, out);
    QCOMPARE(QString::fromStdString(out), QStringLiteral("\u0412\u0438\u043d\u043e"));
}

void AccessDecodeTest::moment_data()
{
    QTest::addColumn<double>("day");
    QTest::addColumn<QString>("moment"); // empty: outside the years 1 to 9999
    QTest::newRow("day zero") << 0.0 << "1899-12-30T00:00:00";
    QTest::newRow("noon of day zero") << 0.5 << "1899-12-30T12:00:00";
    // For negative values the integer part picks the day and the fraction still runs forward from
    // that day's midnight: -1.25 is day -1 plus 0.25 × 24 = 6 hours, not 18.
    QTest::newRow("the fraction counts forward before day zero") << -1.25 << "1899-12-29T06:00:00";
    // -0.5 truncates to day zero, so it lands on that day's noon rather than on the noon before.
    QTest::newRow("minus a half is noon of day zero") << -0.5 << "1899-12-30T12:00:00";
    QTest::newRow("year 2000 noon") << 36526.5 << "2000-01-01T12:00:00";
    QTest::newRow("a second before midnight") << 36526.0 + 86399.0 / 86400.0 << "2000-01-01T23:59:59";
    // The time is rounded to the nearest second, and 0.999999999 of a day is within a second of
    // midnight, so the carry moves the date to 2 January.
    QTest::newRow("rounded up into the next day") << 36526.999999999 << "2000-01-02T00:00:00";
    // -693593 and 2958465 are the first and last whole days inside years 1 to 9999; one day beyond
    // either end fails.
    QTest::newRow("1 January of year 1") << -693593.0 << "0001-01-01T00:00:00";
    QTest::newRow("31 December 9999, last second") << 2958465.0 + 86399.0 / 86400.0 << "9999-12-31T23:59:59";
    QTest::newRow("before year 1") << -693594.0 << "";
    QTest::newRow("year 10000") << 2958466.0 << "";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "";
    QTest::newRow("huge") << 1e300 << "";
}

void AccessDecodeTest::moment()
{
    QFETCH(double, day);
    QFETCH(QString, moment);
    AccessValue::Moment m;
    const bool ok = AccessDecode::moment(day, m);
    // moment returns false for exactly the rows with empty expected text; m is compared only on
    // success.
    QCOMPARE(ok, !moment.isEmpty());
    if (ok)
        QCOMPARE(QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", m.year, m.month, m.day, m.hour, m.minute,
                                   m.second),
                 moment);
}

void AccessDecodeTest::numbers()
{
    // What a user typed into a Single comes back as typed, not as the float's binary neighbour.
    QCOMPARE(AccessDecode::single(0.3f), 0.3);
    QCOMPARE(AccessDecode::single(32.5f), 32.5);
    QCOMPARE(AccessDecode::single(-1.1f), -1.1);
    // NaN passes through; QCOMPARE cannot check it because NaN never equals itself.
    QVERIFY(std::isnan(AccessDecode::single(std::numeric_limits<float>::quiet_NaN())));
    // Currency is an integer count of ten-thousandths: 123456 / 10000 = 12.3456, and -5 gives
    // -0.0005.
    QCOMPARE(AccessDecode::currency(123456), 12.3456);
    QCOMPARE(AccessDecode::currency(-5), -0.0005);
    const std::uint8_t bytes[8] = {0x34, 0x33, 0x33, 0x33, 0x33, 0x33, 0xd3, 0x3f};
    // float64 must keep the double's full binary value, with none of the shortest-decimal rounding
    // that single applies.
    QCOMPARE(AccessDecode::float64(bytes), 0.30000000000000004);
    const std::uint8_t negative[4] = {0xfe, 0xff, 0xff, 0xff};
    // int16 reads only the first two of the same four bytes and must also give -2, so both readers
    // are signed and little-endian.
    QCOMPARE(AccessDecode::int32(negative), -2);
    QCOMPARE(AccessDecode::int16(negative), std::int16_t(-2));
}

QTEST_GUILESS_MAIN(AccessDecodeTest)
#include "AccessDecodeTest.moc"
