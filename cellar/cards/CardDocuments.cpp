#include "CardDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

CardDocuments::CardDocuments(const QString& workingFolder) : m_working(workingFolder)
{
    if (!m_working.isEmpty() && !m_working.endsWith(QLatin1Char('/')))
        m_working += QLatin1Char('/');
}

QString CardDocuments::solo_alfanumerici(const QString& name)
{
    QString key;
    for (const char c : name.toUtf8())
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            key += QLatin1Char(c);
    return key;
}

QByteArray CardDocuments::rtfDocument(const QString& text)
{
    QByteArray body;
    for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            body += '\\';
            body += char(u);
        } else if (u >= 0x20 && u < 0x80) {
            body += char(u);
        } else if (u == '\t') {
            body += "\\tab ";
        } else if (u < 0x20) {
            continue; // a line break or other control would start another paragraph
        } else {
            // \uN takes a signed 16-bit number (surrogate pairs go as two escapes); the fallback for
            // readers without Unicode is a '?' written as a hex escape, which every reader skips cleanly.
            body += "\\u" + QByteArray::number(qint16(u)) + "\\'3f";
        }
    }
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n"
           "\\pard\\plain\\f0\\fs20 " +
           body + "\\par\n}\n";
}

QString CardDocuments::folder() const
{
    return m_working + QStringLiteral("archivi");
}

QString CardDocuments::pathFor(const QString& key) const
{
    return folder() + QLatin1Char('/') + key + QStringLiteral(".rtf");
}

QString CardDocuments::find(const QString& key) const
{
    const QString wanted = key + QStringLiteral(".rtf");
    if (QFileInfo(pathFor(key)).isFile())
        return pathFor(key);
    // Documents copied from the older version may differ in the case of their names.
    const QStringList names = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : names)
        if (n.compare(wanted, Qt::CaseInsensitive) == 0)
            return folder() + QLatin1Char('/') + n;
    return {};
}

CardDocuments::Result CardDocuments::open(const QString& name) const
{
    const QString key = solo_alfanumerici(name);
    if (key.isEmpty())
        return {Outcome::NoKey, {}};
    const QString existing = find(key);
    if (!existing.isEmpty())
        return {Outcome::Found, existing};
    if (!QFileInfo(folder()).isDir())
        return {Outcome::MissingFolder, folder()};
    const QString path = pathFor(key);
    // Written under a temporary name and renamed, so an editor never meets a half-written document.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {Outcome::CannotWrite, path};
    file.write(rtfDocument(name));
    if (!file.commit())
        return {Outcome::CannotWrite, path};
    return {Outcome::Created, path};
}
