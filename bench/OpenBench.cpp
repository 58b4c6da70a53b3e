#include "OpenBench.h"

#include "BenchCards.h"
#include "CellarData.h"
#include "CellarSchema.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <malloc.h>
#include <sqlite3.h>
#include <vector>

namespace {

const int cardCount = 100000;
const int rounds = 5;

// Bytes the allocator has handed out and not had back.
qint64 heapInUse()
{
    malloc_trim(0);
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks) + qint64(m.hblkhd);
}

// The engine's own ordered read through its C interface: every row fetched, every column taken in
// its stored type, as a program without any data-set layer would.
double engineOrderedRead(const QString& path, const QString& columns)
{
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const QByteArray sql =
        QStringLiteral("SELECT rowid, %1 FROM Schede ORDER BY Descrizione, rowid").arg(columns).toUtf8();
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    const int n = sqlite3_column_count(st);
    qint64 sink = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                sink += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                sink += qint64(sqlite3_column_double(st, c));
                break;
            case SQLITE_TEXT:
                sink += sqlite3_column_bytes(st, c) + *sqlite3_column_text(st, c);
                break;
            default:
                break;
            }
        }
    }
    sqlite3_finalize(st);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    sqlite3_close(db);
    return sink == 42 ? ms + 0 : ms;
}

} // namespace

void runOpenBench(std::ostream& out)
{
    QTemporaryDir dir;
    // A cellar made by an earlier run may be named, so that a profile sees only the opening.
    QString path = qEnvironmentVariable("SORVENA_BENCH_CELLAR");
    if (path.isEmpty())
        path = dir.filePath(CellarSchema::fileName());
    if (!QFileInfo::exists(path))
        writeBenchCards(path, cardCount);
    QStringList columns;
    for (const FieldDef& f : CellarSchema::table(QStringLiteral("Schede")).fields)
        columns << f.name;

    CellarData data;
    data.connectTo(path);
    DataSet& cards = data.Schede();
    qint64 heldBytes = 0, heapBytes = 0;
    std::vector<double> ours, engine;
    QElapsedTimer t;
    // In turns, so that both see the same state of the machine and of the file cache; best of each.
    for (int round = 0; round < rounds; ++round) {
        engine.push_back(engineOrderedRead(path, columns.join(QStringLiteral(", "))));
        const qint64 before = heapInUse();
        t.start();
        cards.open();
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        if (round == 0) {
            heapBytes = heapInUse() - before;
            heldBytes = cards.heldBytes();
        }
        cards.close();
    }
    const double o = *std::min_element(ours.begin(), ours.end());
    const double e = *std::min_element(engine.begin(), engine.end());
    const double scale = 100000.0 / cardCount / (1024.0 * 1024.0);
    out << "open_cards: " << cardCount << "\n";
    out << "open_sorted_ms: " << o << "\n";
    out << "open_engine_ms: " << e << "\n";
    out << "open_ratio: " << (e > 0 ? o / e : 0) << "\n";
    out << "cards_mb_per_100k: " << double(heapBytes) * scale << "\n";
    out << "cards_held_mb_per_100k: " << double(heldBytes) * scale << "\n";
    out.flush();
}
