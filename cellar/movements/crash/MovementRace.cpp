/*
 * Runs the race. It reads both cards' stock and journal sums, starts the helpers and waits until
 * each reports ready. It then releases them all with "go", collects their counts, and compares the
 * cards' final stock with the start and with the journal. Stock holds one value per card, the
 * unloaded card first. locate picks a file or a server from the prefix, so the helpers and this
 * reader reach the same cellar.
 */
#include "MovementRace.h"

#include "DataSetError.h"
#include "Database.h"

#include <QProcess>
#include <QSqlQuery>
#include <algorithm>
#include <vector>
#include <cmath>
#include <memory>

namespace {
struct Stock
{
    double unloaded = 0;
    double loaded = 0;
};

// Returns the first column of the first row, or 0 when there is no row, as for an unknown code.
double scalar(Database& db, const QString& sql, const QString& code)
{
    QSqlQuery q = db.exec(sql, {code});
    return q.next() ? q.value(0).toDouble() : 0.0;
}

Stock cardStock(Database& db, const QString& unloadedCode, const QString& loadedCode)
{
    const QString sql = QStringLiteral("SELECT \"Quantita\" FROM \"Schede\" WHERE \"Codice\" = ?");
    return {scalar(db, sql, unloadedCode), scalar(db, sql, loadedCode)};
}

Stock journalSum(Database& db, const QString& unloadedCode, const QString& loadedCode)
{
    // COALESCE makes a code with no journal rows sum to 0 instead of NULL.
    const QString sql = QStringLiteral("SELECT COALESCE(SUM(\"Quantita\"), 0) FROM \"Giornale\" WHERE \"Codice\" = ?");
    return {scalar(db, sql, unloadedCode), scalar(db, sql, loadedCode)};
}
} // namespace

void MovementRace::locate(Database& db, const QString& cellar)
{
    if (cellar.startsWith(serverPrefix()))
        db.setServer(cellar.mid(serverPrefix().size()));
    else
        db.setFileName(cellar);
}

MovementRace::Result MovementRace::run(const QString& helperPath, const QString& cellarPath,
                                       const QString& unloadedCode, const QString& loadedCode, int count,
                                       int programs)
{
    Result result;
    Stock start, journalBefore;
    {
        Database db;
        MovementRace::locate(db, cellarPath);
        db.open();
        start = cardStock(db, unloadedCode, loadedCode);
        journalBefore = journalSum(db, unloadedCode, loadedCode);
    }

    // At least one helper runs even when programs is 0 or negative.
    std::vector<std::unique_ptr<QProcess>> helpers(size_t(std::max(programs, 1)));
    for (auto& helper : helpers) {
        helper = std::make_unique<QProcess>();
        helper->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper->start(helperPath, {cellarPath, unloadedCode, loadedCode, QString::number(count)});
        // A helper that fails to start is reported, and the loop goes on with the others.
        if (!helper->waitForStarted(10000))
            result.problems << QStringLiteral("helper did not start: ") + helper->errorString();
    }
    // All have read the cellar before any moves a bottle, so that their movements overlap.
    for (auto& helper : helpers)
        while (helper->state() == QProcess::Running && !helper->canReadLine())
            helper->waitForReadyRead(1000);
    // readLine drops the "ready" line, so readAll later returns only the "made" reply; closing
    // input after "go" gives each helper end of input.
    for (auto& helper : helpers) {
        helper->readLine();
        helper->write("go\n");
        helper->closeWriteChannel();
    }
    Stock made;
    for (auto& helper : helpers) {
        helper->waitForFinished(-1);
        // The reply "made UNLOADS LOADS" splits into three words; the counts are words 1 and 2.
        const QList<QByteArray> words = helper->readAll().trimmed().split(' ');
        if (helper->exitStatus() != QProcess::NormalExit || helper->exitCode() != 0 || words.size() != 3)
            result.problems << QStringLiteral("a helper ended with code %1").arg(helper->exitCode());
        else {
            made.unloaded += words.at(1).toDouble();
            made.loaded += words.at(2).toDouble();
        }
    }
    result.made = int(made.unloaded + made.loaded);
    // Each helper makes count unloads and count loads: with count 40 and two helpers, 2 x 40 x 2 =
    // 160.
    const int expected = 2 * count * int(helpers.size());
    if (result.made != expected)
        result.problems << QStringLiteral("%1 of %2 movements made").arg(result.made).arg(expected);

    Database db;
    MovementRace::locate(db, cellarPath);
    db.open();
    const Stock end = cardStock(db, unloadedCode, loadedCode);
    const Stock journal = journalSum(db, unloadedCode, loadedCode);
    // The unloaded card must have dropped by made.unloaded and the loaded card risen by
    // made.loaded. For example, a start of 83 with 80 unloads must end at 3, or the difference
    // counts as lost.
    result.lost = std::abs(start.unloaded - made.unloaded - end.unloaded) +
                  std::abs(start.loaded + made.loaded - end.loaded);
    // Only the journal rows added during the race are counted, by subtracting journalBefore, so
    // older rows for these codes do not upset the comparison.
    result.stockMatchesJournal =
        std::abs(start.unloaded + journal.unloaded - journalBefore.unloaded - end.unloaded) < 1e-6 &&
        std::abs(start.loaded + journal.loaded - journalBefore.loaded - end.loaded) < 1e-6;
    return result;
}
