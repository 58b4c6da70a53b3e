#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QSqlDatabase;

// A libpq connection text ("host=cellar.local dbname=cellar user=bar", or "service=cellar"), read
// into its settings. A password never comes from our files or the command line: libpq's own files
// (~/.pgpass, the service file), the server's peer or certificate login, or a prompt give it.
class ServerConnection
{
public:
    // Empty with the reason in *error when the text cannot be read or names a password.
    static ServerConnection parse(const QString& text, QString* error);

    bool isNull() const { return m_settings.isEmpty(); }
    QString value(const QString& key) const;

    // The server as a user knows it: host (or socket folder) and port, or the service's name.
    QString server() const;
    // The database's name, or the service's when the service file names it.
    QString database() const;

    // Sets the connection up for Qt's PostgreSQL driver; applicationName tells the other
    // workstations who is connected unless the text names one already.
    void applyTo(QSqlDatabase& db, const QString& applicationName) const;
    // The same settings as one connection text for libpq's programs (pg_dump).
    QString text() const;

private:
    QList<QPair<QString, QString>> m_settings;
};
