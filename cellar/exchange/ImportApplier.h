#pragma once

#include "ImportPlan.h"

#include <QDate>
#include <QStringList>
#include <functional>

class Database;

// Writes an import plan into the cellar in one transaction, all or nothing: new cards, the changed
// columns of updated cards, and every change of stock as a journal movement (a load "C" or an
// unload "S" of the difference, dated today) so that a card's stock always equals its journal. A card
// that someone changed since the file was read stops the import, with nothing written, rather than
// being overwritten. Values go in as bound parameters only.
class ImportApplier
{
public:
    struct Result
    {
        int added = 0, updated = 0, movements = 0;
        bool cancelled = false;
        QStringList movementLines; // one per movement, for the log
    };

    explicit ImportApplier(Database& db);

    void setToday(const QDate& today) { m_today = today; }
    // Called now and then with the rows done and the total; false stops the import and undoes it.
    void setProgress(std::function<bool(int done, int total)> progress) { m_progress = std::move(progress); }
    void setTranslator(std::function<QString(const QString&)> traduci) { m_traduci = std::move(traduci); }

    // Throws DataSetError, with nothing written, when the database refuses or a card changed.
    Result apply(const ImportPlan& plan);

private:
    QString tr_(const QString& key) const { return m_traduci ? m_traduci(key) : key; }

    Database& m_db;
    QDate m_today = QDate::currentDate();
    std::function<bool(int, int)> m_progress;
    std::function<QString(const QString&)> m_traduci;
};
