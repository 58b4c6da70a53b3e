/*
 * Reads sorvena.ini from a folder and decides whether the cellar is a file or a server. A missing
 * or SQLite engine leaves the default file choice. An unknown engine records an error. PostgreSQL
 * marks a server and checks its connection text with ServerConnection::parse. Problems are kept in
 * the returned value, not thrown.
 */
#include "EngineChoice.h"

#include "ServerConnection.h"

#include <QDir>
#include <QSettings>

EngineChoice EngineChoice::read(const QString& folder)
{
    EngineChoice choice;
    const QString file = QDir(folder).filePath(QStringLiteral("sorvena.ini"));
    QSettings settings(file, QSettings::IniFormat);
    // A file written by hand may spell the names in any case, as the Windows program's files did.
    const auto named = [](const QStringList& names, const QString& wanted) {
        for (const QString& n : names)
            if (n.compare(wanted, Qt::CaseInsensitive) == 0)
                return n;
        return wanted;
    };
    settings.beginGroup(named(settings.childGroups(), QStringLiteral("Database")));
    const QStringList keys = settings.childKeys();
    const QString engine = settings.value(named(keys, QStringLiteral("Engine"))).toString().trimmed();
    if (engine.isEmpty() || engine.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
        return choice;
    // An unknown engine keeps m_server false, so the caller sees a file choice together with the
    // error.
    if (engine.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) != 0) {
        choice.m_error =
            QStringLiteral("%1: the engine \"%2\" is unknown; write Engine=SQLite or Engine=PostgreSQL.")
                .arg(QDir::toNativeSeparators(file), engine);
        return choice;
    }
    // This is set before the connection is checked, so a server choice whose connection is empty
    // or unparsable still reports isServer alongside its error.
    choice.m_server = true;
    // QSettings splits a value at its commas; a connection text is taken whole.
    const QVariant raw = settings.value(named(keys, QStringLiteral("Connection")));
    choice.m_connection =
        (raw.typeId() == QMetaType::QStringList ? raw.toStringList().join(QLatin1Char(',')) : raw.toString())
            .trimmed();
    QString error;
    if (choice.m_connection.isEmpty())
        choice.m_error =
            QStringLiteral("%1: Engine=PostgreSQL needs Connection= with the server's connection "
                           "text (for example host=NAME dbname=cellar).")
                .arg(QDir::toNativeSeparators(file));
    else if (ServerConnection::parse(choice.m_connection, &error).isNull())
        choice.m_error =
            QStringLiteral("%1: Connection= cannot be used: %2.").arg(QDir::toNativeSeparators(file), error);
    return choice;
}
