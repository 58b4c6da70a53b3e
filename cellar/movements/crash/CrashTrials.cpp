/*
 * Builds a cellar file with random cards, then starts the movement helper on it again and again.
 * Each time the helper is killed with SIGKILL a random while after its first output line, and the
 * file is checked. check opens the file and runs the engine's integrity check; it then compares
 * each card's stock with its starting stock plus the sum of its journal quantities. makeCellar
 * must run before any helper, because every check compares against the starting stock it returns.
 */
#include "CrashTrials.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "TableWriter.h"

#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <signal.h>

namespace {
// Writes `cards` cards in one transaction with codes from 8000000000000 upward, so card 3 gets
// 8000000000003. Each card gets a random whole stock from 0 to 19, and those stocks are returned
// by code.
QHash<QString, double> makeCellar(const QString& path, int cards, QRandomGenerator& g)
{
    CellarSchema::createDatabase(path);
    QHash<QString, double> stock;
    Database db;
    db.setFileName(path);
    db.open();
    {
        TableWriter w(db, QStringLiteral("Schede"));
        db.transaction();
        for (int i = 0; i < cards; ++i) {
            const QString code = QString::number(8000000000000LL + i);
            const double q = g.bounded(20);
            w.newRow();
            w.setValue(QStringLiteral("Codice"), code);
            w.setValue(QStringLiteral("Descrizione"), QStringLiteral("Wine %1").arg(i));
            w.setValue(QStringLiteral("Anno"), QString::number(2000 + i % 25));
            w.setValue(QStringLiteral("Quantita"), q);
            w.setValue(QStringLiteral("Prezzo_Acq"), g.bounded(500, 5000) / 100.0);
            w.setValue(QStringLiteral("Ricarico"), 1.5);
            w.post();
            stock.insert(code, q);
        }
        db.commit();
    }
    db.close();
    return stock;
}
} // namespace

QStringList CrashTrials::check(const QString& databasePath, const QHash<QString, double>& startingStock)
{
    QStringList problems;
    Database db;
    db.setFileName(databasePath);
    try {
        db.open();
        QSqlQuery q = db.exec(QStringLiteral("PRAGMA integrity_check"));
        while (q.next())
            if (q.value(0).toString() != QLatin1String("ok"))
                problems << QStringLiteral("integrity: ") + q.value(0).toString();
        // A card with no journal rows gets 0 from moved.value below, so its stock must still equal
        // its starting stock.
        QHash<QString, double> moved;
        q = db.exec(QStringLiteral("SELECT Codice, SUM(Quantita) FROM Giornale GROUP BY Codice"));
        while (q.next())
            moved.insert(q.value(0).toString(), q.value(1).toDouble());
        q = db.exec(QStringLiteral("SELECT Codice, Quantita FROM Schede"));
        int seen = 0;
        while (q.next()) {
            ++seen;
            const QString code = q.value(0).toString();
            // A code missing from startingStock also counts as starting from 0.
            const double expected = startingStock.value(code) + moved.value(code);
            // The 1e-6 tolerance absorbs rounding in sums of fractional quantities.
            if (std::abs(q.value(1).toDouble() - expected) > 1e-6)
                problems << QStringLiteral("card %1: stock %2, journal says %3")
                                .arg(code)
                                .arg(q.value(1).toDouble())
                                .arg(expected);
        }
        // Counting rows catches cards lost or added, which the per-row comparison alone would
        // miss.
        if (seen != startingStock.size())
            problems << QStringLiteral("%1 cards instead of %2").arg(seen).arg(startingStock.size());
    } catch (const DataSetError& e) {
        problems << e.message();
    }
    db.close();
    return problems;
}

// One seed drives both the cellar's contents and the kill delays; helper i gets seed + i + 1, so
// every trial moves differently yet can be repeated.
CrashTrials::Result CrashTrials::run(const QString& helperPath, int kills, int cards, quint32 seed,
                                     int maxDelayMs)
{
    Result result;
    // The temporary folder and the cellar in it are removed when run returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(CellarSchema::fileName());
    QRandomGenerator g(seed);
    const QHash<QString, double> start = makeCellar(path, cards, g);

    for (int i = 0; i < kills; ++i) {
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(helperPath, {path, QString::number(seed + quint32(i) + 1)});
        // A helper that does not start counts as inconsistent and ends the trials, so trials then
        // stays below kills.
        if (!helper.waitForStarted(10000)) {
            result.problems << QStringLiteral("helper did not start: ") + helper.errorString();
            ++result.inconsistent;
            break;
        }
        // Killed only once it is moving bottles, at a moment nobody chose.
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(100);
        // bounded(n) gives values below n, so the +1 makes maxDelayMs itself reachable: with 40
        // the wait is 0 to 40000 microseconds.
        QThread::usleep(g.bounded(maxDelayMs * 1000 + 1));
        ::kill(pid_t(helper.processId()), SIGKILL);
        helper.waitForFinished(10000);
        ++result.trials;
        const QStringList problems = check(path, start);
        if (!problems.isEmpty()) {
            ++result.inconsistent;
            // Only the first ten failing kills are described, to keep the failure message
            // readable.
            if (result.problems.size() < 10)
                result.problems << QStringLiteral("kill %1: ").arg(i + 1) +
                                       problems.join(QStringLiteral("; "));
        }
    }

    // The final journal row count shows whether the helper moved bottles at all.
    Database db;
    db.setFileName(path);
    db.open();
    QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*) FROM Giornale"));
    if (q.next())
        result.movements = q.value(0).toLongLong();
    db.close();
    return result;
}
