#pragma once

#include "CardMatcher.h"
#include "CsvFormat.h"
#include "CsvReader.h"
#include "ImportApplier.h"
#include "ImportPlan.h"

#include <QDateTime>
#include <functional>
#include <memory>

class Database;

// One import of a spreadsheet file into a cellar, the steps the window and sorvena-tool share: read
// the file, settle its format, read the cards and make the plan, apply it, write the log. Every
// failure comes back as a translated message naming the file and what to do.
class ImportSession
{
public:
    ImportSession(Database& db, std::function<QString(const QString&)> traduci);

    using Progress = std::function<bool(qint64 done, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Reads the file, and meanwhile the cellar's cards for the plan.
    bool readFile(const QString& path);
    // Settles the format: Auto recognises the header and falls back on a kept or suggested mapping.
    // A mapping given here (one entry per file column) makes the format Mapped.
    bool chooseFormat(CsvFormat::Kind kind, const QVector<int>& mapping = {});
    bool readMapFile(const QString& path);
    // Reads the cards and builds the plan; false with the message on failure or cancel.
    bool makePlan(CardMatcher::By by);
    // Writes the plan and the log; false with the message when nothing was written.
    bool apply(const QDate& today, const QDateTime& now);

    // Where the mapping of unknown files is kept and the log is written: beside the cellar.
    QString mappingFile() const;
    QString logFile() const;

    const QString& path() const { return m_path; }
    const CsvTable& table() const { return m_table; }
    CsvFormat* format() const { return m_format.get(); }
    ImportPlan& plan() { return m_plan; }
    const ImportApplier::Result& result() const { return m_result; }
    const QString& error() const { return m_error; }
    bool cancelled() const { return m_cancelled; }

    // "New 3, updated 2, …" in the user's language.
    QString summary() const;
    QString reasonText(const ImportPlan::Row& row) const;
    QString problemsText(const ImportPlan::Row& row) const;

private:
    QString tr_(const QString& key) const { return m_traduci ? m_traduci(key) : key; }
    bool fail(const QString& key, const QString& detail = {});
    void writeLog(const QDateTime& now);

    Database& m_db;
    std::function<QString(const QString&)> m_traduci;
    Progress m_progress;
    QString m_path;
    CsvTable m_table;
    std::unique_ptr<CsvFormat> m_format;
    CardMatcher m_cards;
    bool m_cardsRead = false; // read with the file and not yet planned with
    ImportPlan m_plan;
    ImportApplier::Result m_result;
    QString m_error;
    bool m_cancelled = false;
};
