#include "SearchHelper.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

// The search's second thread: work shared out between the caller and the helper is done whole, once,
// and the caller returns only when no part of it is still running; callers at once from several threads
// (the helper serving one, the others working alone) and a helper that never takes part.
class SearchHelperTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void workDoneOnceAndWhole_data();
    void workDoneOnceAndWhole();
};

namespace {
// Pieces taken in turn from a counter, as the search takes its pieces; each piece's flag is set once by
// whoever takes it, and a piece still being worked on when the caller returns shows as a missing flag.
struct SharedWork
{
    explicit SharedWork(int pieces) : done(size_t(pieces)) {}
    std::atomic<int> next{0};
    std::vector<std::atomic<int>> done;
    std::atomic<int> threads{0};
    std::function<void()> work = [this] {
        ++threads;
        for (int piece = next++; piece < int(done.size()); piece = next++) {
            if (piece % 7 == 0)
                std::this_thread::yield(); // now and then the other thread takes a turn
            ++done[size_t(piece)];
        }
    };
    bool wholeOnce() const
    {
        for (const std::atomic<int>& d : done)
            if (d.load() != 1)
                return false;
        return true;
    }
};
} // namespace

void SearchHelperTest::workDoneOnceAndWhole_data()
{
    QTest::addColumn<int>("callers");
    QTest::addColumn<int>("pieces");
    QTest::newRow("one caller, no piece") << 1 << 0;
    QTest::newRow("one caller, one piece") << 1 << 1;
    QTest::newRow("one caller, many pieces") << 1 << 500;
    QTest::newRow("three callers at once") << 3 << 200;
}

void SearchHelperTest::workDoneOnceAndWhole()
{
    QFETCH(int, callers);
    QFETCH(int, pieces);
    SearchHelper helper;
    std::atomic<int> failures{0}, helped{0};
    const auto call = [&] {
        for (int round = 0; round < 200; ++round) {
            SharedWork w(pieces);
            const bool beside = helper.runBeside(w.work);
            // Returned: every piece done once, and the helper, where it took part, through with it.
            if (!w.wholeOnce() || w.threads.load() != (beside ? 2 : 1))
                ++failures;
            helped += beside ? 1 : 0;
        }
    };
    std::vector<std::thread> others;
    for (int c = 1; c < callers; ++c)
        others.emplace_back(call);
    call();
    for (std::thread& t : others)
        t.join();
    QCOMPARE(failures.load(), 0);
    Q_UNUSED(helped) // how often the helper took part depends on the machine's load
}

QTEST_GUILESS_MAIN(SearchHelperTest)
#include "SearchHelperTest.moc"
