#include "SharedBench.h"

#include "BenchCards.h"
#include "CellarData.h"
#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>
#include <vector>

namespace {

// SORVENA_BENCH_SHARED_CARDS makes the cellar smaller, as for the movement race.
int cardCount()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("SORVENA_BENCH_SHARED_CARDS", &ok);
    return ok && value > 0 ? value : 100000;
}
// Every store by an editor reads its set again when the other editor stored meanwhile: the editors
// work on a cellar of their own, small enough that the figure is about the edits.
const int editCardCount = 1000;
const int editsPerProcess = 200;
const int watchIntervalMs = CellarData::watchIntervalMs; // as the cellar program looks

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::unique_ptr<DataSet> openCards(Database& db)
{
    auto set = std::make_unique<DataSet>(db, CellarSchema::table(QStringLiteral("Schede")));
    set->setSortTerms({QStringLiteral("[Descrizione] ASC")});
    set->open();
    return set;
}

// Two processes edit the notes of one card, each reading the card again before its edit, so that an
// edit overlaps another whenever the other stores between the reading and the storing. A trigger of
// this scratch cellar records every change as (before, after): an overlap is a change whose "before"
// is not what its writer started from, and each of those must have been met by the question.
void editConflicts(std::ostream& out, const QString& program, const QString& path)
{
    Database db;
    db.setFileName(path);
    db.open();
    db.exec(QStringLiteral("CREATE TABLE bench_history (n INTEGER PRIMARY KEY, before TEXT, after TEXT)"));
    db.exec(QStringLiteral("CREATE TRIGGER bench_note AFTER UPDATE OF Note ON Schede BEGIN "
                           "INSERT INTO bench_history (before, after) VALUES (old.Note, new.Note); END"));
    QSqlQuery first = db.exec(QStringLiteral("SELECT ID FROM Schede ORDER BY ID LIMIT 1"));
    first.next();
    const QString id = first.value(0).toString();
    db.exec(QStringLiteral("UPDATE Schede SET Note = 'start' WHERE ID = ?"), {id});
    db.close();

    QProcess a, b;
    a.start(program, {QStringLiteral("shared-editor"), path, id, QStringLiteral("a"), QString::number(editsPerProcess)});
    b.start(program, {QStringLiteral("shared-editor"), path, id, QStringLiteral("b"), QString::number(editsPerProcess)});
    a.waitForFinished(-1);
    b.waitForFinished(-1);
    // Per stored value: what its writer started from, and whether the writer was asked.
    QHash<QString, QPair<QString, bool>> stores;
    for (QProcess* p : {&a, &b})
        for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 3)
                stores.insert(QString::fromLatin1(f[1]), {QString::fromLatin1(f[0]), f[2] == "1"});
        }
    db.open();
    QSqlQuery h = db.exec(QStringLiteral("SELECT before, after FROM bench_history ORDER BY n"));
    int overlaps = 0, detected = 0, changes = 0;
    while (h.next()) {
        const auto it = stores.constFind(h.value(1).toString());
        if (it == stores.constEnd())
            continue; // the starting value
        ++changes;
        if (h.value(0).toString() != it->first) {
            ++overlaps;
            if (it->second)
                ++detected;
        }
    }
    int asked = 0;
    for (const auto& s : std::as_const(stores))
        asked += s.second ? 1 : 0;
    out << "shared_edit_stores: " << changes << " of " << 2 * editsPerProcess << "\n";
    out << "shared_edit_overlaps: " << overlaps << "\n";
    out << "shared_edit_questions: " << asked << "\n";
    out << "shared_edit_conflicts_detected: " << (overlaps ? double(detected) / overlaps : 1.0) << "\n";
    out << "shared_edit_lost: " << overlaps - detected << "\n";
    out.flush();
}

// From another process's commit to the idle card set showing it, the set looking as the program does.
void seenAndCheck(std::ostream& out, const QString& program, const QString& path)
{
    Database db;
    db.setFileName(path);
    db.open();
    auto set = openCards(db);
    const qint64 id = set->current().rowId();
    set->setWatchInterval(watchIntervalMs);
    std::vector<double> seen;
    for (int round = 0; round < 5; ++round) {
        const QString text = QStringLiteral("seen-%1").arg(round);
        QProcess writer;
        writer.start(program, {QStringLiteral("shared-writer"), path, QString::number(id), text});
        QEventLoop loop;
        qint64 shownAt = 0;
        auto conn = QObject::connect(set.get(), &DataSet::rowsReset, &loop, [&] {
            if (set->asString(QStringLiteral("Note")) == text) {
                shownAt = QDateTime::currentMSecsSinceEpoch();
                loop.quit();
            }
        });
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        QObject::disconnect(conn);
        writer.waitForFinished(-1);
        const qint64 committedAt = writer.readAllStandardOutput().trimmed().toLongLong();
        if (shownAt > 0 && committedAt > 0)
            seen.push_back(double(shownAt - committedAt));
    }
    set->setWatchInterval(0);
    out << "shared_seen_ms: " << median(seen) << " (" << seen.size() << " of 5 seen; cards: " << cardCount() << ")\n";

    const int checks = 20000;
    QElapsedTimer t;
    t.start();
    int changed = 0;
    for (int i = 0; i < checks; ++i)
        changed += set->checkForChanges() ? 1 : 0;
    out << "shared_check_us: " << double(t.nsecsElapsed()) / 1e3 / checks << " (" << changed
        << " of " << checks << " checks found a change)\n";
    out.flush();
}
} // namespace

void runSharedBench(std::ostream& out, const QString& program)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(CellarSchema::fileName());
    writeBenchCards(path, cardCount());
    seenAndCheck(out, program, path);
    const QString small = dir.filePath(QStringLiteral("edits.mdb"));
    writeBenchCards(small, editCardCount);
    out << "shared_edit_cards: " << editCardCount << "\n";
    editConflicts(out, program, small);
}

int runSharedChild(const QStringList& args)
{
    try {
        Database db;
        db.setFileName(args.value(1));
        db.open();
        const qint64 id = args.value(2).toLongLong();
        if (args.value(0) == QLatin1String("shared-writer")) {
            db.exec(QStringLiteral("UPDATE Schede SET Note = ? WHERE ID = ?"), {args.value(3), id});
            std::cout << QDateTime::currentMSecsSinceEpoch() << std::endl;
            return 0;
        }
        // shared-editor: keep mine, as a user would who means the edit.
        const QString name = args.value(3);
        const int count = args.value(4).toInt();
        DataSet set(db, CellarSchema::table(QStringLiteral("Schede")));
        set.open();
        if (!set.locate(QStringLiteral("ID"), id))
            return 2;
        bool asked = false;
        set.onConflict = [&](DataSet&, const QStringList&) {
            asked = true;
            return true;
        };
        for (int i = 0; i < count; ++i) {
            set.refreshRow(id);
            set.edit();
            const QString original = set.asString(QStringLiteral("Note"));
            const QString mine = QStringLiteral("%1%2").arg(name).arg(i);
            set.setValue(QStringLiteral("Note"), mine);
            QThread::usleep(200 + (i * 37) % 400); // the user's time between reading and storing
            asked = false;
            for (;;) {
                try {
                    set.post();
                    break;
                } catch (const DataSetError&) {
                    QThread::usleep(500); // the file was held by the other writer: store again
                }
            }
            std::cout << original.toStdString() << ' ' << mine.toStdString() << ' ' << (asked ? 1 : 0) << '\n';
        }
        std::cout.flush();
        return 0;
    } catch (const DataSetError& e) {
        std::cerr << e.message().toStdString() << std::endl;
        return 1;
    }
}
