/*
 * Parses a count file into entries, one per card, and sorts the lines it cannot use into unknown
 * codes, duplicates and bad lines. The text is read as UTF-8 and split on any line ending. Each
 * non-empty line is split into code and count. Card lookup goes through the cardsOf callback, and
 * a line is kept only when its code names exactly one card not already counted.
 */
#include "CountFile.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSet>

CountFile::Result CountFile::read(const QByteArray& bytes,
                                  const std::function<QVector<qint64>(const QString& code)>& cardsOf)
{
    Result result;
    QString text = QString::fromUtf8(bytes);
    // A leading byte order mark, as spreadsheets write it, would otherwise become part of the
    // first code.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    QSet<QString> seenCodes;
    QSet<qint64> seenCards;
    bool started = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        // "First" means the first non-empty line, so blank lines before a header do not stop it
        // from being skipped.
        const bool first = !started;
        started = true;
        const QStringList parts = line.split(QRegularExpression(QStringLiteral("[,;\t]")));
        QString code = parts.value(0).trimmed();
        if (code.size() >= 2 && code.startsWith(QLatin1Char('"')) && code.endsWith(QLatin1Char('"')))
            code = code.mid(1, code.size() - 2);
        QString countText = parts.value(1).trimmed();
        countText.remove(QLatin1Char('"'));
        bool ok = false;
        const double count =
            QLocale::c().toDouble(countText.replace(QLatin1Char(','), QLatin1Char('.')), &ok);
        if (!ok || count < 0 || parts.size() != 2 || code.isEmpty()) {
            // Only that first line, with two fields and a count that is not a number, is taken as
            // a header. Any other failing line is reported, numbered by its physical line, blank
            // lines included.
            if (first && !ok && parts.size() == 2)
                continue; // the header
            result.badLines << QStringLiteral("%1: %2").arg(i + 1).arg(line);
            continue;
        }
        if (seenCodes.contains(code)) {
            if (!result.duplicates.contains(code))
                result.duplicates << code;
            continue;
        }
        seenCodes.insert(code);
        const QVector<qint64> cards = cardsOf(code);
        // Zero means no card or several cards; both cases go to unknown.
        const qint64 card = cards.size() == 1 ? cards.first() : 0;
        if (!card) {
            result.unknown << code;
            continue;
        }
        // Two different codes, say a card code and a bottle tag, can name the same card; the
        // second one is reported as a duplicate.
        if (seenCards.contains(card)) {
            result.duplicates << code;
            continue;
        }
        seenCards.insert(card);
        result.entries << Entry{card, code, count};
    }
    return result;
}
