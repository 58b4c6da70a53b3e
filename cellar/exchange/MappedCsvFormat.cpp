/*
 * Turns a spreadsheet whose header no other format recognises into card columns through a mapping:
 * for each file column, the card column it fills, or -1 when the column is not read. The mapping
 * comes from four places: setMapping, a mapping file read by readMapFile, a mapping kept in an INI
 * settings file under a hash of the header, or the suggestions of ColumnNames. prepare copies the
 * mapping into the base class's m_source and m_given. The mapping must therefore be settled before
 * prepare runs.
 */
#include "MappedCsvFormat.h"

#include "ColumnNames.h"
#include "CsvReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSettings>

void MappedCsvFormat::prepare(const QStringList& header)
{
    // A mapping of another length cannot fit this header, and that includes an empty one. It gives
    // way to the suggestion, so a kept mapping is only used if it came through setMapping first.
    if (m_mapping.size() != header.size())
        m_mapping = suggest(header);
    reset();
    for (int i = 0; i < m_mapping.size(); ++i) {
        const int c = m_mapping[i];
        // The card number is the database's own.
        if (c > 0 && c < m_source.size() && m_source[c] < 0) {
            m_source[c] = i;
            m_given[c] = true;
        }
    }
}

void MappedCsvFormat::setMapping(const QVector<int>& fileToCard)
{
    m_mapping = fileToCard;
}

QVector<int> MappedCsvFormat::suggest(const QStringList& header)
{
    QVector<int> m(header.size(), -1);
    QVector<bool> used(cards().fields.size(), false);
    for (int i = 0; i < header.size(); ++i) {
        const int c = ColumnNames::suggest(header[i]);
        // Each card column goes to the first header that suggests it. If headers 0 and 3 both
        // suggest column c, only header 0 gets it and header 3 stays -1.
        if (c > 0 && !used[c]) {
            m[i] = c;
            used[c] = true;
        }
    }
    return m;
}

QString MappedCsvFormat::headerKey(const QStringList& header)
{
    // Names are trimmed and case-folded, so " Pezzi" and "pezzi" give the same key. The SHA-1 hex
    // of the joined names is the settings key.
    QStringList folded;
    for (const QString& h : header)
        folded << h.trimmed().toCaseFolded();
    return QString::fromLatin1(
        QCryptographicHash::hash(folded.join(QLatin1Char('\x1f')).toUtf8(), QCryptographicHash::Sha1)
            .toHex());
}

QVector<int> MappedCsvFormat::kept(const QString& settingsFile, const QStringList& header)
{
    QSettings s(settingsFile, QSettings::IniFormat);
    const QStringList names = s.value(headerKey(header)).toStringList();
    if (names.size() != header.size())
        return {};
    QVector<int> m;
    for (const QString& n : names)
        m << (n.isEmpty() ? -1 : cards().indexOf(n));
    return m;
}

void MappedCsvFormat::keep(const QString& settingsFile, const QStringList& header,
                           const QVector<int>& fileToCard)
{
    QSettings s(settingsFile, QSettings::IniFormat);
    QStringList names;
    for (int c : fileToCard)
        names << (c >= 0 && c < cards().fields.size() ? cards().fields[c].name : QString());
    s.setValue(headerKey(header), names);
}

bool MappedCsvFormat::readMapFile(const QString& path, const QStringList& header, QVector<int>& fileToCard,
                                  QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = f.errorString();
        return false;
    }
    // At most 1 << 20 bytes (1 MiB) are read. Splitting on '\n' and then trimming also drops a
    // '\r' at the line end.
    const QByteArray bytes = f.read(1 << 20);
    const QStringList lines = CsvReader::decode(bytes, nullptr).split(QLatin1Char('\n'));
    fileToCard = QVector<int>(header.size(), -1);
    int number = 0;
    for (QString line : lines) {
        ++number;
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // The line is split at the last '=', so a file header that itself contains '=' still
        // matches. Reading stops with "path:number: line" in three cases: there is no '=', the
        // header is not in the file, or the target's exact index is not above 0.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        const int fileColumn = eq < 0 ? -1 : column(header, line.left(eq).trimmed());
        const QString target = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        const int cardColumn = target.isEmpty() ? -1 : ColumnNames::exact(target);
        if (fileColumn < 0 || (!target.isEmpty() && cardColumn <= 0)) {
            error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(line);
            return false;
        }
        // A later line for the same file column overwrites the earlier one. File columns that no
        // line names stay -1.
        fileToCard[fileColumn] = cardColumn;
    }
    return true;
}
