#include "RowStore.h"
#include "SearchBlock.h"

#include <QtTest>

// The one-pass search, with needles placed across the edges of the 16-, 32- and 64-byte steps, against a
// plain search of each row's own folded text.
class SearchBlockTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsAcrossTheSteps_data();
    void findsAcrossTheSteps();
    void rowsStoredAgainOrDropped();
    void largeBlockAgainstPlainSearch();
    void rowEdgesAndNearMisses_data();
    void rowEdgesAndNearMisses();
    void rowsLongerThanAPiece_data();
    void rowsLongerThanAPiece();
};

namespace {
QByteArray upper(const QByteArray& s)
{
    QByteArray out = s;
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return out;
}
} // namespace

void SearchBlockTest::findsAcrossTheSteps_data()
{
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("at"); // where the needle begins in the one matching row's text
    for (const char* needle : {"X", "XY", "QRS", "barolo", "éà", "LONG NEEDLE OVER SIXTEEN BYTES!!"})
        for (int at : {0, 1, 13, 14, 15, 16, 17, 29, 30, 31, 32, 33, 47, 63, 64, 65, 71}) {
            const QByteArray n(needle);
            QTest::addRow("%s at %d", needle, at) << n << at;
        }
}

void SearchBlockTest::findsAcrossTheSteps()
{
    QFETCH(QByteArray, needle);
    QFETCH(int, at);
    const QByteArray filler("abcdefghijklmnopqrstuvwvutsrqponmlkjihgfedcbazyxwvuabcdefghijklmnopqrstuvw");
    RowStore store;
    store.reset(2);
    SearchBlock block;
    block.setColumns({0, 1});
    QVector<QByteArray> texts;
    // Rows of varied lengths so that the matching row's slice begins anywhere in a step; row 5 holds
    // the needle at `at`, split across the two joined columns where it can be.
    for (int row = 0; row < 9; ++row) {
        QByteArray text = filler.left(at + 40 + row * 3);
        if (row == 5)
            text = filler.left(at) + needle + filler.mid(at, 7);
        const int cut = std::min<int>(at + 1, int(text.size()));
        const int slot = store.addRow(row + 1);
        store.setText(slot, 0, text.constData(), cut);
        store.setText(slot, 1, text.constData() + cut, text.size() - cut);
        block.add(store, slot);
        texts << upper(text);
    }
    const QByteArray wanted = upper(needle);
    QVector<char> hits;
    block.search(wanted, hits, store.size(), false);
    QVector<char> onlyMarked(store.size(), 1);
    block.search(wanted, onlyMarked, store.size(), true);
    for (int row = 0; row < texts.size(); ++row) {
        const bool expected = texts[row].contains(wanted);
        QCOMPARE(bool(hits[row]), expected);
        QCOMPARE(bool(onlyMarked[row]), expected);
    }
    QVERIFY(hits[5]);
}

void SearchBlockTest::rowsStoredAgainOrDropped()
{
    RowStore store;
    store.reset(1);
    SearchBlock block;
    block.setColumns({0});
    for (const char* t : {"Barolo", "Chianti", "Etna"}) {
        const int slot = store.addRow(store.size() + 1);
        store.setText(slot, 0, t, int(strlen(t)));
        block.add(store, slot);
    }
    store.setText(1, 0, "Nebbiolo", 8);
    block.add(store, 1); // stored again: only the new text is found
    block.drop(2);       // deleted
    QVector<char> hits;
    block.search("CHIANTI", hits, store.size(), false);
    QCOMPARE(hits, QVector<char>({0, 0, 0}));
    block.search("NEBBIOLO", hits, store.size(), false);
    QCOMPARE(hits, QVector<char>({0, 1, 0}));
    block.search("ETNA", hits, store.size(), false);
    QCOMPARE(hits, QVector<char>({0, 0, 0}));
    block.search("", hits, store.size(), false);
    QCOMPARE(hits, QVector<char>({1, 1, 1}));
}

QTEST_GUILESS_MAIN(SearchBlockTest)
// A block large enough to be searched in halves side by side, of short texts over a few letters so that
// hits crowd (several in a step, in neighbouring rows, on the halves' border) and near misses abound;
// needles from one byte to longer than a step.
void SearchBlockTest::largeBlockAgainstPlainSearch()
{
    QRandomGenerator random(20261217);
    RowStore store;
    store.reset(1);
    SearchBlock block;
    block.setColumns({0});
    QVector<QByteArray> texts;
    qsizetype bytes = 0;
    while (bytes < 2 * SearchBlock::kSplitBytes + 1000) {
        QByteArray text(int(random.bounded(0, 90)), 'A');
        for (char& c : text)
            c = "ABCN E"[random.bounded(6)];
        const int slot = store.addRow(int(texts.size()) + 1);
        store.setText(slot, 0, text.constData(), text.size());
        block.add(store, slot);
        texts << text;
        bytes += text.size() + 1;
    }
    const QByteArray longest = QByteArray(70, 'A');
    for (const QByteArray& needle : {QByteArray("N"), QByteArray("NEB"), QByteArray("AB"), QByteArray("CAN"),
                                     QByteArray("ABCNABC"), QByteArray(40, 'A'), QByteArray(64, 'A'), longest,
                                     QByteArray("Q")}) {
        QVector<char> hits;
        block.search(needle, hits, store.size(), false);
        for (int row = 0; row < texts.size(); ++row)
            if (bool(hits[row]) != texts[row].contains(needle))
                QFAIL(qPrintable(QStringLiteral("%1 in row %2: %3")
                                     .arg(QString::fromLatin1(needle), QString::number(row),
                                          QString::fromLatin1(texts[row]))));
    }
}

// Rows that hold the needle at their first or their last bytes, or as the whole row, beside rows that
// end with the needle's head while the next begins with its tail, empty rows, and near misses (first
// and last bytes right, one inner byte wrong), in a block of every alignment; needles of each length
// the whole-needle comparison treats alike or apart.
void SearchBlockTest::rowEdgesAndNearMisses_data()
{
    QTest::addColumn<QByteArray>("needle");
    for (const char* n : {"NE", "NEB", "NEBBI", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234",
                          "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"})
        QTest::addRow("%d bytes", int(strlen(n))) << QByteArray(n);
}

void SearchBlockTest::rowEdgesAndNearMisses()
{
    QFETCH(QByteArray, needle);
    QByteArray nearMiss = needle;
    if (nearMiss.size() > 2)
        nearMiss[nearMiss.size() / 2] = '#';
    const int half = int(needle.size()) / 2;
    RowStore store;
    store.reset(1);
    SearchBlock block;
    block.setColumns({0});
    QVector<QByteArray> texts;
    for (int round = 0; round < 70; ++round) {
        const QByteArray pad(round % 67, 'x'); // every row starts at each place of a 64-byte step in turn
        for (const QByteArray& text : {pad, needle, pad + needle, needle + pad, QByteArray(),
                                       pad + needle.left(half), needle.mid(half) + pad, nearMiss,
                                       pad + nearMiss + pad, QByteArray(), pad + needle + nearMiss}) {
            const int slot = store.addRow(int(texts.size()) + 1);
            store.setText(slot, 0, text.constData(), text.size());
            block.add(store, slot);
            texts << upper(text);
        }
    }
    QVector<char> hits;
    block.search(needle, hits, store.size(), false);
    for (int row = 0; row < texts.size(); ++row)
        if (bool(hits[row]) != texts[row].contains(needle))
            QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(row).arg(QString::fromLatin1(texts[row]))));
}

// A large block is searched in pieces that begin at rows' starts: rows longer than a piece (a quarter of
// kSplitBytes runs through several pieces, so that some piece has no row beginning in it), the needle at such
// a row's first and last bytes and across the pieces' edges within it, empty rows on the edges, and a needle
// whose halves end one row and begin the next.
void SearchBlockTest::rowsLongerThanAPiece_data()
{
    QTest::addColumn<qsizetype>("at"); // where the needle begins in the long rows
    QTest::newRow("first byte") << qsizetype(0);
    for (qsizetype at = 1000; at < SearchBlock::kSplitBytes / 4; at += SearchBlock::kSplitBytes / 32 + 7)
        QTest::addRow("at %lld", qlonglong(at)) << at; // pieces' edges fall on or near some of these
    QTest::newRow("last bytes") << qsizetype(-1);
}

void SearchBlockTest::rowsLongerThanAPiece()
{
    QFETCH(qsizetype, at);
    const QByteArray needle("NEB");
    QRandomGenerator random(20261218);
    RowStore store;
    store.reset(1);
    SearchBlock block;
    block.setColumns({0});
    QVector<QByteArray> texts;
    qsizetype bytes = 0;
    const auto add = [&](const QByteArray& text) {
        const int slot = store.addRow(int(texts.size()) + 1);
        store.setText(slot, 0, text.constData(), text.size());
        block.add(store, slot);
        texts << text;
        bytes += text.size() + 1;
    };
    while (bytes < 3 * SearchBlock::kSplitBytes) {
        const int kind = int(texts.size() % 50);
        if (kind == 7) {
            // A long row without a row's start for more than two pieces: its hit belongs to it alone.
            QByteArray text(int(SearchBlock::kSplitBytes / 4) + int(random.bounded(100)), 'A');
            const qsizetype where = at < 0 ? text.size() - needle.size() : at;
            text.replace(where, needle.size(), needle);
            add(text);
        } else if (kind == 8) {
            add(QByteArray()); // an empty row
        } else if (kind == 9) {
            add("ZZNE"); // the needle's halves in two rows: no hit in either
            add("BZZ");
        } else {
            QByteArray text(int(random.bounded(0, 200)), 'A');
            for (char& c : text)
                c = "ABEN "[random.bounded(5)];
            add(text);
        }
    }
    QVector<char> hits;
    block.search(needle, hits, store.size(), false);
    int found = 0;
    for (int row = 0; row < texts.size(); ++row) {
        if (bool(hits[row]) != texts[row].contains(needle))
            QFAIL(qPrintable(QStringLiteral("row %1 of %2 bytes").arg(row).arg(texts[row].size())));
        found += hits[row];
    }
    QVERIFY(found > 0);
}

#include "SearchBlockTest.moc"
