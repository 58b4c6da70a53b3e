#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <ostream>

class CellarData;
class Database;

// Where a command that takes a folder finds its cellar: the file in the folder, or, with
// "--server CONNECTION" anywhere on its command line, the cellar on a PostgreSQL server. The folder
// still gives the language and the print templates.
class CellarPlace
{
public:
    // Takes "--server CONNECTION" out of args; false, with the complaint on err, when the option
    // lacks its connection.
    bool take(QStringList& args, std::ostream& err);

    bool isServer() const { return !m_server.isEmpty(); }
    const QString& server() const { return m_server; }
    // The file's path in dir, or the server's connection, for messages before anything is open.
    QString describe(const QDir& dir) const;
    // Throws DataSetError when there is no cellar file in dir (a server says so when opened).
    void requireCellar(const QDir& dir) const;

    // Points db at the cellar and opens it; throws DataSetError naming the file or server.
    void open(Database& db, const QDir& dir) const;
    void connect(CellarData& data, const QDir& dir) const;

private:
    QString m_server;
};
