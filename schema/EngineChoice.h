#pragma once

#include <QString>

// Which engine holds the cellar, as "sorvena.ini" in the working folder says:
//
//   [Database]
//   Engine=PostgreSQL
//   Connection=host=cellar.local dbname=cellar user=bar
//
// Without the section, or with Engine=SQLite, the cellar is the file in the working folder.
class EngineChoice
{
public:
    // Reads folder/sorvena.ini; a choice that cannot be followed says why in error().
    static EngineChoice read(const QString& folder);

    bool isServer() const { return m_server; }
    const QString& connection() const { return m_connection; }
    // Empty when the choice can be followed; otherwise what is wrong, naming the file.
    const QString& error() const { return m_error; }

private:
    bool m_server = false;
    QString m_connection;
    QString m_error;
};
