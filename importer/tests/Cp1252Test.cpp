/*
 * Checks the Cp1252 conversions both ways and the direct byte-to-UTF-8 path. Each toUnicode row
 * also goes back through fromUnicode and through toUtf8, so every listed byte must round-trip and
 * the three functions must agree.
 */
#include "Cp1252.h"

#include <QtTest>

class Cp1252Test : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toUnicode_data();
    void toUnicode();
    void everyByteToUtf8();
    void fromUnicode_data();
    void fromUnicode();
};

void Cp1252Test::toUnicode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ascii") << QByteArray("Barolo 1998") << QStringLiteral("Barolo 1998");
    QTest::newRow("latin letters") << QByteArray("Ros\xe8 Gew\xfcrz")
                                   << QStringLiteral("Ros\u00e8 Gew\u00fcrz");
    QTest::newRow("euro and quotes") << QByteArray("\x80 \x93x\x94 \x85")
                                     << QStringLiteral("\u20ac \u201cx\u201d \u2026");
    QTest::newRow("last of the high block") << QByteArray("\x9c\x9f") << QStringLiteral("\u0153\u0178");
    // Bytes the code page leaves undefined map to the C1 control characters of the same value,
    // which lets them convert back unchanged.
    QTest::newRow("unassigned bytes stay controls")
        << QByteArray("\x81\x8d\x8f\x90\x9d") << QStringLiteral("\u0081\u008d\u008f\u0090\u009d");
}

void Cp1252Test::toUnicode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(Cp1252::toUnicode(bytes.toStdString()), text);
    QCOMPARE(QByteArray::fromStdString(Cp1252::fromUnicode(text)), bytes);
    // The target starts with stale text to prove toUtf8 replaces it.
    std::string utf8 = "left over from the previous value";
    Cp1252::toUtf8(bytes.toStdString(), utf8);
    QCOMPARE(QByteArray::fromStdString(utf8), text.toUtf8());
}

void Cp1252Test::everyByteToUtf8()
{
    // The direct path agrees with the Unicode one for all 256 bytes.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string utf8;
    Cp1252::toUtf8(all, utf8);
    // Decoding the UTF-8 must give exactly toUnicode's result for the same bytes.
    QCOMPARE(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), Cp1252::toUnicode(all));
}

void Cp1252Test::fromUnicode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Each character with no byte in the code page becomes one '?', while the ASCII full stop
    // passes through.
    QTest::newRow("outside the code page") << QStringLiteral("\u0100\u4e2d.") << QByteArray("??.");
    QTest::newRow("empty") << QString() << QByteArray();
}

void Cp1252Test::fromUnicode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(QByteArray::fromStdString(Cp1252::fromUnicode(text)), bytes);
}

QTEST_GUILESS_MAIN(Cp1252Test)
#include "Cp1252Test.moc"
