#pragma once

#include "VolgaWriter.h"

#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

class Database;
class TestCellar;

// A version-3 program folder and a version-4 one in a temporary folder, for import tests:
// old/archivi/sorvena3.d and giornale3.d made with the test writer, new/sorvena.mdb a new cellar; or,
// in a server run of the test, a new cellar on the private test server that new/sorvena.ini names.
class V3Installation
{
public:
    using Value = VolgaWriter::Value;
    using Row = std::map<std::string, Value>; // field name -> value; fields not named are null

    V3Installation();
    ~V3Installation();

    QString oldFolder() const { return m_dir.filePath(QStringLiteral("old")); }
    QString newFolder() const { return m_dir.filePath(QStringLiteral("new")); }
    QString oldArchive() const { return oldFolder() + QStringLiteral("/archivi"); }
    QString newArchive() const { return newFolder() + QStringLiteral("/archivi"); }
    QString databasePath() const { return newFolder() + QStringLiteral("/sorvena.mdb"); }

    // Writers already holding the field descriptions of the two version-3 files.
    static VolgaWriter cardWriter();
    static VolgaWriter journalWriter();
    // A record for a writer made above; the row names the fields by name.
    static void addCard(VolgaWriter& w, const Row& row);
    static void addMovement(VolgaWriter& w, const Row& row);

    void writeCards(const VolgaWriter& w) const;
    void writeJournal(const VolgaWriter& w) const;
    void createDatabase() const;
    // Takes the new cellar away: the file is removed, or sorvena.ini names a database that is not there.
    void removeDatabase() const;
    // The new cellar's file exists, or its server database holds a cellar.
    bool databaseExists() const;
    // A connection to the new cellar, open.
    std::unique_ptr<Database> connect() const;
    void writeDocument(const QString& relativeName, const QByteArray& content = "{\\rtf1 x}") const;

    // Cards and journal with n rows each, numbered, plus the cellar.
    void makeComplete(int cards, int movements) const;

    // Values of one column, rows in ID order, read through a connection of its own.
    QVariantList column(const QString& table, const QString& column) const;
    qint64 rowCount(const QString& table) const;

private:
    QTemporaryDir m_dir;
    mutable std::unique_ptr<TestCellar> m_cellar; // in a server run
};
