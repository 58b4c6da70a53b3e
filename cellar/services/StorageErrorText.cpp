/*
 * Turns a raw database or server error text into a message a user can act on. key() scans a fixed
 * table of phrases and picks a language-file key, and text() builds the final message from the
 * file name, the translated entry for that key and the engine's own words. Both functions are
 * static and share only the rule table. text() calls key() and returns the untouched text whenever
 * no rule applies.
 */
#include "StorageErrorText.h"

#include <QDir>

namespace {
// One phrase to look for and the language-file key it selects; several phrases share a key when
// they call for the same advice to the user.
struct Rule
{
    const char* words; // as the engine (or the data-set layer) writes them
    const char* key;
};

// The engine's messages are fixed English texts; Qt adds its own words after them.
const Rule kRules[] = {
    {"database is locked", "[ARCHIVIO_BLOCCATO]"},
    {"database table is locked", "[ARCHIVIO_BLOCCATO]"},
    {"database schema is locked", "[ARCHIVIO_BLOCCATO]"},
    {"database or disk is full", "[ARCHIVIO_PIENO]"},
    {"file is not a database", "[ARCHIVIO_NON_VALIDO]"},
    {"database disk image is malformed", "[ARCHIVIO_DANNEGGIATO]"},
    {"lacks the column(s)", "[ARCHIVIO_INCOMPLETO]"},
    {"The database has no table", "[ARCHIVIO_INCOMPLETO]"},
    {"no such table", "[ARCHIVIO_INCOMPLETO]"},
    {"no such column", "[ARCHIVIO_INCOMPLETO]"},
    {"attempt to write a readonly database", "[ARCHIVIO_SOLA_LETTURA]"},
    {"disk I/O error", "[ARCHIVIO_ERRORE_DISCO]"},
    {"unable to open database file", "[ARCHIVIO_ACCESSO]"},
    {"is not a regular file", "[FILE_NON_REGOLARE]"},
    // A cellar on a server (libpq's and the server's words).
    {"Is the server running", "[SERVER_NON_RAGGIUNGIBILE]"},
    {"could not connect to server", "[SERVER_NON_RAGGIUNGIBILE]"},
    {"could not translate host name", "[SERVER_NON_RAGGIUNGIBILE]"},
    {"Connection refused", "[SERVER_NON_RAGGIUNGIBILE]"},
    {"timeout expired", "[SERVER_NON_RAGGIUNGIBILE]"},
    {"authentication failed", "[SERVER_ACCESSO_NEGATO]"},
    {"no password supplied", "[SERVER_ACCESSO_NEGATO]"},
    {"no pg_hba.conf entry", "[SERVER_ACCESSO_NEGATO]"},
    {"FATAL:  role \"", "[SERVER_ACCESSO_NEGATO]"},
    {"permission denied for database", "[SERVER_ACCESSO_NEGATO]"},
    {"holds no cellar", "[SERVER_SENZA_ARCHIVIO]"},
    {"The server database has no table", "[SERVER_SENZA_ARCHIVIO]"},
    {"of the server database lacks", "[SERVER_SENZA_ARCHIVIO]"},
    {"FATAL:  database \"", "[SERVER_SENZA_ARCHIVIO]"},
    {"read-only transaction", "[SERVER_SOLA_LETTURA]"},
    {"permission denied for table", "[SERVER_SOLA_LETTURA]"},
    {"is doing the same job on the server", "[SERVER_OCCUPATO]"},
    {"server closed the connection", "[SERVER_PERSO]"},
    {"terminating connection", "[SERVER_PERSO]"},
    {"no connection to the server", "[SERVER_PERSO]"},
    {"connection to server was lost", "[SERVER_PERSO]"},
};
} // namespace

// Rules are tried in table order, ignoring case, and the first phrase found anywhere in the text
// decides. For example, "FATAL:  role \"bar\" does not exist" meets no earlier phrase and gives
// [SERVER_ACCESSO_NEGATO]. An empty text matches nothing and yields an empty key.
QString StorageErrorText::key(const QString& engineText)
{
    for (const Rule& rule : kRules)
        if (engineText.contains(QLatin1String(rule.words), Qt::CaseInsensitive))
            return QString::fromLatin1(rule.key);
    return QString();
}

QString StorageErrorText::text(const QString& file, const QString& engineText, const Translate& traduci)
{
    const QString k = key(engineText);
    // Without a key or without a file to name there is no head to build, so the engine's words are
    // returned exactly as they came.
    if (k.isEmpty() || file.isEmpty())
        return engineText;
    // The path is shown in the platform's separators, and that same form is what the check below
    // looks for in the engine's words.
    const QString name = QDir::toNativeSeparators(file);
    const QString head = name + QStringLiteral("\n\n") + traduci(k);
    // The file is named once: words that name it themselves add nothing the entry does not say.
    if (engineText.contains(name))
        return head;
    // For example, file /c/s.mdb and "disk I/O error Unable to execute statement" give "/c/s.mdb",
    // a blank line, the translated [ARCHIVIO_ERRORE_DISCO] entry, then the trimmed engine text in
    // brackets on its own line.
    return head + QStringLiteral("\n(") + engineText.trimmed() + QLatin1Char(')');
}
