/*
 * Checks that folded comparison and hashing treat a UTF-16 cell and a UTF-8 stored text alike:
 * case, accents and outer blanks fold away, while inner blanks and extra letters still count. It
 * also drives FoldedKeyIndex with keys that all share one hash. Cards are then told apart only by
 * the caller's equality callbacks, and a key that matches two cards is reported as several.
 */
#include "FoldedKeyIndex.h"
#include "FoldedText.h"

#include <QTest>

// A file's cell (UTF-16) and a stored text (UTF-8) must hash and compare alike, and the index must
// never let a hash alone decide which card a key names.
class FoldedKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAcrossEncodings_data();
    void sameAcrossEncodings();
    void collidingHashesStayApart();
};

namespace {
// Two overloads so the test feeds the same text through both of the Hasher's input paths.
quint64 hashOf(QStringView text)
{
    FoldedText::Hasher h;
    h.add(text);
    return h.value();
}

quint64 hashOf(QUtf8StringView text)
{
    FoldedText::Hasher h;
    h.add(text);
    return h.value();
}
} // namespace

void FoldedKeysTest::sameAcrossEncodings_data()
{
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("same");
    QTest::newRow("capitals") << QStringLiteral("BAROLO") << QByteArray("barolo") << true;
    QTest::newRow("accents") << QStringLiteral("CÔTE RÔTIE") << QByteArray("c\xC3\xB4te r\xC3\xB4tie") << true;
    QTest::newRow("blanks around, kept inside")
        << QStringLiteral("\u00a0 Soave\t") << QByteArray("Soave\xE2\x80\x83") << true;
    QTest::newRow("blank inside counts") << QStringLiteral("So ave") << QByteArray("Soave") << false;
    QTest::newRow("beyond the first plane") << QStringLiteral("Vino \U0001F377") << QByteArray("vino \xF0\x9F\x8D\xB7")
                                            << true;
    QTest::newRow("Greek capitals") << QStringLiteral("ΟΙΝΟΣ") << QByteArray("\xCE\xBF\xCE\xB9\xCE\xBD\xCE\xBF\xCF\x83")
                                    << true;
    QTest::newRow("a damaged byte reads as the replacement")
        << QStringLiteral("a\ufffdb") << QByteArray("a\xFF" "b") << true;
    QTest::newRow("prefix") << QStringLiteral("Barol") << QByteArray("Barolo") << false;
    QTest::newRow("only blanks is empty") << QString() << QByteArray(" \t ") << true;
}

void FoldedKeysTest::sameAcrossEncodings()
{
    QFETCH(QString, cell);
    QFETCH(QByteArray, stored);
    QFETCH(bool, same);
    const QUtf8StringView utf8(stored.constData(), stored.size());
    // Equality is checked across mixed, UTF-16-only and UTF-8-only inputs. The hashes must match
    // exactly when the texts are equal, so texts that differ must also hash apart here.
    QCOMPARE(FoldedText::equal(cell, utf8), same);
    QCOMPARE(FoldedText::equal(cell, QString::fromUtf8(stored)), same);
    QCOMPARE(FoldedText::equal(utf8, QUtf8StringView(cell.toUtf8())), same);
    QCOMPARE(hashOf(QStringView(cell)) == hashOf(utf8), same);
}

void FoldedKeysTest::collidingHashesStayApart()
{
    // Every key hashes alike here: only the caller's comparison tells the cards apart.
    const QStringList keys{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("c")};
    FoldedKeyIndex index;
    // When adding, the index uses this to find an earlier card with the same text. a and A fold
    // alike.
    const auto same = [&](int x, int y) { return FoldedText::equal(keys[x], keys[y]); };
    for (int card = 0; card < keys.size(); ++card)
        index.add(42, card, same);
    const auto lookFor = [&](const QString& key) {
        return index.find(42, [&](int card) { return FoldedText::equal(key, keys[card]); });
    };
    // a matches cards 0 and 2, so the lookup reports several cards rather than picking one.
    QCOMPARE(lookFor(QStringLiteral("a")), int(FoldedKeyIndex::SeveralCards));
    QCOMPARE(lookFor(QStringLiteral("b")), 1);
    // C folds to c and finds card 3.
    QCOMPARE(lookFor(QStringLiteral("C")), 3);
    QCOMPARE(lookFor(QStringLiteral("d")), int(FoldedKeyIndex::NoCard));
    // Growing keeps every card findable.
    FoldedKeyIndex many;
    for (int card = 0; card < 1000; ++card)
        many.add(quint64(card % 7), card, [](int, int) { return false; });
    // 997 % 7 is 3, so card 997 is filed under hash 3.
    QCOMPARE(many.find(3, [](int card) { return card == 997; }), 997);
}

QTEST_APPLESS_MAIN(FoldedKeysTest)
#include "FoldedKeysTest.moc"
