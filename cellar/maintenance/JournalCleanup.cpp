#include "JournalCleanup.h"

#include "CellarData.h"
#include "DataSetTransaction.h"
#include "Record.h"
#include "SideTables.h"

#include <QSqlQuery>

namespace {
// A row goes when the day is on or after its date; an empty date reads as day zero, so it goes too.
// Dates are stored as ISO text, which sorts as the days do; whole days are compared, since rows
// converted from Access keep their time of day and belong to the chosen day all the same.
const char* const kUpToTheDay = " FROM \"Giornale\" WHERE \"Data\" IS NULL OR substr(\"Data\", 1, 10) <= ?";

QString lastDayText(const QDate& lastDay)
{
    return Record::formatDayTime(lastDay, QTime(0, 0)).left(10);
}
} // namespace

int JournalCleanup::count(CellarData& data, const QDate& lastDay)
{
    QSqlQuery q = data.DB().exec(QStringLiteral("SELECT count(*)") + QLatin1String(kUpToTheDay),
                                 {lastDayText(lastDay)});
    return q.next() ? q.value(0).toInt() : 0;
}

int JournalCleanup::run(CellarData& data, const QDate& lastDay)
{
    DataSet& giornale = data.giornale();
    const QString last = lastDayText(lastDay);
    DataSetTransaction transaction(data.DB(), {&giornale});
    // One workstation at a time cleans a server's journal; a second waits, or is told who.
    data.DB().holdJob(Database::Job::JournalCleanup);
    // The index of codes stays: without it one card's journal and every movement read the whole
    // journal (0.4 ms against 420 ms for a card of a million-row journal). The file engine updates an
    // index row by row as it deletes; for half a journal, dropping it and making it again over what
    // stays takes a third of the time. Both are in the transaction, so a refused clean-up keeps it.
    bool reindex = false;
    if (!data.DB().isServer()) {
        QSqlQuery index = data.DB().exec(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'Giornale_codice'"));
        reindex = index.next() && index.value(0).toInt() > 0;
    }
    if (reindex)
        data.DB().exec(QStringLiteral("DROP INDEX \"Giornale_codice\""));
    QSqlQuery q = data.DB().exec(QStringLiteral("DELETE") + QLatin1String(kUpToTheDay), {last});
    const int deleted = q.numRowsAffected();
    q.finish();
    // The reasons and notes of the movements that went go with them (and any an older clean-up left):
    // a note is only ever read beside its journal row, and a new row must not inherit a stale one.
    if (deleted > 0 && SideTables::exists(data.DB(), SideTables::notes()))
        data.DB().exec(QStringLiteral("DELETE FROM \"Giornale_note\" WHERE NOT EXISTS (SELECT 1 FROM \"Giornale\" g "
                                      "WHERE g.\"ID\" = \"Giornale_note\".\"ID_Giornale\")"));
    if (reindex)
        data.DB().exec(QStringLiteral("CREATE INDEX \"Giornale_codice\" ON \"Giornale\" (\"Codice\")"));
    transaction.commit();
    if (giornale.isOpen())
        giornale.refresh();
    return deleted;
}
