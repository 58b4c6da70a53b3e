/*
 * Reads a connection text into ordered name=value settings, turning away any that names a
 * password, and gives them back in three forms: display names through server() and database(), a
 * QSqlDatabase set up by applyTo(), and one rejoined text from text(). Keys are lower-cased as
 * they are read, so value() must be asked with lower-case names.
 */
#include "ServerConnection.h"

#include <QSqlDatabase>
#include <QStringList>

namespace {
// Backslashes are escaped before quotes; the other order would double the backslash added before
// each quote. Example: it's becomes 'it\'s'.
QString quotedValue(const QString& v)
{
    QString out = v;
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}
} // namespace

// error must not be null: it is cleared at once. Any failure returns an empty connection, so
// isNull() holds.
ServerConnection ServerConnection::parse(const QString& text, QString* error)
{
    ServerConnection c;
    error->clear();
    int i = 0;
    const int n = int(text.size());
    while (true) {
        while (i < n && text[i].isSpace())
            ++i;
        if (i >= n)
            break;
        const int keyStart = i;
        while (i < n && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_')))
            ++i;
        const QString key = text.mid(keyStart, i - keyStart).toLower();
        while (i < n && text[i].isSpace())
            ++i;
        // Example: "host cellar" fails here, because after the key "host" comes c, not =.
        if (key.isEmpty() || i >= n || text[i] != QLatin1Char('=')) {
            *error = QStringLiteral("the connection text is not a list of name=value settings");
            return {};
        }
        ++i;
        while (i < n && text[i].isSpace())
            ++i;
        QString value;
        if (i < n && text[i] == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                // Inside quotes a backslash keeps the next character as it is, so 'a\'b' reads as
                // a'b.
                if (text[i] == QLatin1Char('\\') && i + 1 < n) {
                    value += text[i + 1];
                    i += 2;
                } else if (text[i] == QLatin1Char('\'')) {
                    ++i;
                    closed = true;
                    break;
                } else {
                    value += text[i++];
                }
            }
            if (!closed) {
                *error = QStringLiteral("a quoted value of the connection text is not closed");
                return {};
            }
        } else {
            // An unquoted value runs to the next space; "host=" at the end gives an empty value.
            while (i < n && !text[i].isSpace())
                value += text[i++];
        }
        // The name alone is refused, even with an empty value.
        if (key == QLatin1String("password")) {
            *error = QStringLiteral("the connection text names a password: keep it in ~/.pgpass or let "
                                    "the program ask for it");
            return {};
        }
        // A repeated key is kept twice: value() finds the first, while applyTo() calls the setter
        // for each, so the last one wins there.
        c.m_settings.append({key, value});
    }
    // Text made only of spaces reaches here with no settings.
    if (c.m_settings.isEmpty())
        *error = QStringLiteral("the connection text is empty");
    return c;
}

QString ServerConnection::value(const QString& key) const
{
    for (const auto& s : m_settings)
        if (s.first == key)
            return s.second;
    return {};
}

// Examples: host=db port=5433 gives "db:5433"; service=cellar alone gives "cellar"; neither gives
// "localhost".
QString ServerConnection::server() const
{
    const QString service = value(QStringLiteral("service"));
    QString host = value(QStringLiteral("host"));
    if (host.isEmpty())
        host = value(QStringLiteral("hostaddr"));
    if (host.isEmpty())
        return service.isEmpty() ? QStringLiteral("localhost") : service;
    const QString port = value(QStringLiteral("port"));
    return port.isEmpty() ? host : host + QLatin1Char(':') + port;
}

QString ServerConnection::database() const
{
    const QString db = value(QStringLiteral("dbname"));
    if (!db.isEmpty())
        return db;
    const QString user = value(QStringLiteral("user"));
    return user.isEmpty() ? value(QStringLiteral("service")) : user;
}

void ServerConnection::applyTo(QSqlDatabase& db, const QString& applicationName) const
{
    // The driver joins these settings itself, quoting what it takes from its own fields; the rest go
    // through as options, where a ";" would stand for a space.
    QStringList options;
    bool named = false;
    for (const auto& s : m_settings) {
        if (s.first == QLatin1String("host"))
            db.setHostName(s.second);
        else if (s.first == QLatin1String("dbname"))
            db.setDatabaseName(s.second);
        else if (s.first == QLatin1String("user"))
            db.setUserName(s.second);
        else if (s.first == QLatin1String("port") && s.second.toInt() > 0)
            db.setPort(s.second.toInt());
        else {
            named = named || s.first == QLatin1String("application_name");
            QString v = s.second;
            v.remove(QLatin1Char(';'));
            options << s.first + QLatin1Char('=') + quotedValue(v);
        }
    }
    // The given name is added only when the settings name none.
    if (!named && !applicationName.isEmpty())
        options << QStringLiteral("application_name=") + quotedValue(applicationName);
    db.setConnectOptions(options.join(QLatin1Char(' ')));
}

// Every value is quoted, so parse() reads this text back as the same settings.
QString ServerConnection::text() const
{
    QStringList parts;
    for (const auto& s : m_settings)
        parts << s.first + QLatin1Char('=') + quotedValue(s.second);
    return parts.join(QLatin1Char(' '));
}
