/*
 * Counts the cards with bottles whose drinking window holds a given day, turns the count into the
 * start-up notice text, and keeps the on/off choice in an INI file. tellIfWanted reads the choice
 * first, so the database is not queried when the notice is off.
 */
#include "ReadyNotice.h"

#include "Database.h"
#include "DrinkingWindow.h"
#include "Messenger.h"
#include "Record.h"

#include <QLocale>
#include <QSettings>

namespace {
const char* const kKey = "Avvio/AvvisoPronti";
}

ReadyNotice::Count ReadyNotice::count(Database& db, const QDate& today)
{
    // The drink-from days are loaded once; a card missing from the hash gets an invalid date, so
    // only its drink-by day counts.
    const QHash<qint64, QDate> from = DrinkingWindow::loadFromDays(db);
    Count c;
    db.forEachRow(
        QStringLiteral("SELECT \"ID\", \"Scadenza\", \"Quantita\" FROM \"Schede\" WHERE \"Quantita\" > 0"),
        [&](const QVariant* v, int) {
            QDate until;
            QTime at;
            Record::splitDateTime(v[1].toString(), &until, &at);
            if (DrinkingWindow::state(from.value(v[0].toLongLong()), until, today) !=
                DrinkingWindow::State::Ready)
                return;
            ++c.wines;
            c.bottles += v[2].toDouble();
            // A ready card's drink-by day is today or later, so daysTo runs from 0 to kSoonDays
            // for those counted, today included.
            if (until.isValid() && today.daysTo(until) <= kSoonDays)
                ++c.endingSoon;
        });
    return c;
}

QString ReadyNotice::text(const Count& count, const std::function<QString(const QString&)>& traduci)
{
    if (count.wines == 0)
        return QString();
    return traduci(QStringLiteral("[PRONTI_AVVISO]"))
        .arg(count.wines)
        .arg(QLocale().toString(count.bottles, 'f', QLocale::FloatingPointShortest))
        .arg(count.endingSoon)
        .arg(kSoonDays);
}

bool ReadyNotice::wanted(const QString& iniFile)
{
    // Without the key, the notice is off.
    return QSettings(iniFile, QSettings::IniFormat).value(QLatin1String(kKey), false).toBool();
}

void ReadyNotice::setWanted(const QString& iniFile, bool on)
{
    QSettings settings(iniFile, QSettings::IniFormat);
    settings.setValue(QLatin1String(kKey), on);
}

void ReadyNotice::tellIfWanted(Database& db, const QDate& today, const QString& iniFile, Messenger& messenger,
                               const std::function<QString(const QString&)>& traduci)
{
    if (!wanted(iniFile))
        return;
    const QString words = text(count(db, today), traduci);
    if (!words.isEmpty())
        messenger.warning(words);
}
