#pragma once

#include <QString>

#include <functional>
#include <string>

// Brings a version-4 cellar kept in Access across into a new cellar file: Schede, Giornale and
// Configurazione with every row and column and their ID values; the old print catalogue is listed,
// not converted, as its templates belong to the old report engine. Runs inside the converter's
// child process; free of widgets.
class AccessConversion
{
public:
    using Log = std::function<void(const QString& line)>;
    // Rows copied so far of all the tables' rows, now and then.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    explicit AccessConversion(Log log) : m_log(std::move(log)) {}
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // Creates cellarFile (which must not exist) and fills it. Throws AccessError naming the file and
    // what is wrong; a failure leaves the half-written cellar for the caller to remove.
    void run(const QString& accessFile, const QString& cellarFile);

    static QStringList successLines();

private:
    Log m_log;
    Progress m_progress;
};
