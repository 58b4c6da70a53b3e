#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Database;
class Messenger;

// The optional notice at start-up of the wines ready to drink: those with bottles whose drinking
// window (from the "drink from" day to the drink-by day) holds today, and how many of them reach their
// drink-by day within a month. Off unless the user turned it on in the maintenance window; the choice
// is the workstation's, kept in form.ini of the working folder.
class ReadyNotice
{
public:
    struct Count
    {
        int wines = 0;
        double bottles = 0;
        int endingSoon = 0; // drink-by day within kSoonDays
    };
    static constexpr int kSoonDays = 30;

    static Count count(Database& db, const QDate& today);
    // The notice's text; empty when no wine is ready.
    static QString text(const Count& count, const std::function<QString(const QString&)>& traduci);

    static bool wanted(const QString& iniFile);
    static void setWanted(const QString& iniFile, bool on);
    // At start-up: tells through the messenger when wanted and some wine is ready.
    static void tellIfWanted(Database& db, const QDate& today, const QString& iniFile, Messenger& messenger,
                             const std::function<QString(const QString&)>& traduci);
};
