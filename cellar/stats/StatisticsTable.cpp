/*
 * Formats statistic lines as texts. groupName turns a group key into what the user reads. rows
 * formats each line's figures in a given locale and appends a totals row from Statistics::total.
 * csv writes the translated header and the C-locale rows as comma-separated text.
 */
#include "StatisticsTable.h"

#include "MovementReasons.h"

StatisticsTable::StatisticsTable(const QVector<Statistics::Line>& lines, Statistics::Split split,
                                 Translate traduci)
    : m_lines(lines), m_split(split), m_traduci(std::move(traduci))
{
}

// By reason, an empty key gives the no-reason word and any other key a reason's display name. By a
// card field, an empty value gives the no-value word. With no split, the key comes back as it is.
QString StatisticsTable::groupName(const QString& group) const
{
    if (m_split == Statistics::Split::Reason)
        return group.isEmpty() ? m_traduci(QStringLiteral("[MOTIVO_NESSUNO]"))
                               : MovementReasons::displayName(group, m_traduci);
    if (m_split != Statistics::Split::None && group.isEmpty())
        return m_traduci(QStringLiteral("[STAT_NESSUN_VALORE]"));
    return group;
}

QStringList StatisticsTable::header() const
{
    QStringList out;
    for (const char* key : {"[STAT_PERIODO]", "[STAT_GRUPPO]", "[STAT_BOTTIGLIE_USCITE]",
                            "[STAT_VALORE_USCITO]", "[STAT_BOTTIGLIE_ENTRATE]", "[STAT_VALORE_ENTRATO]"})
        out << m_traduci(QLatin1String(key));
    return out;
}

QVector<QStringList> StatisticsTable::rows(const QLocale& locale) const
{
    const auto bottles = [&locale](double v) {
        // Bottles use the shortest form that keeps the value, such as 12 rather than 12.00, while
        // money always has two decimals.
        return locale.toString(v, 'f', QLocale::FloatingPointShortest);
    };
    const auto money = [&locale](double v) { return locale.toString(v, 'f', 2); };
    QVector<QStringList> out;
    for (const Statistics::Line& l : m_lines)
        out << QStringList{l.period,          groupName(l.group),   bottles(l.bottlesOut),
                           money(l.valueOut), bottles(l.bottlesIn), money(l.valueIn)};
    const Statistics::Line t = Statistics::total(m_lines);
    // The totals row carries the translated total word in the period column and an empty group.
    out << QStringList{m_traduci(QStringLiteral("[STAT_TOTALE]")),
                       QString(),
                       bottles(t.bottlesOut),
                       money(t.valueOut),
                       bottles(t.bottlesIn),
                       money(t.valueIn)};
    return out;
}

QByteArray StatisticsTable::csv() const
{
    // A leading =, +, - or @ gets an apostrophe. A minus followed by a digit is exempt, so a
    // negative number such as -3.50 stays a number while "-x" becomes "'-x".
    const auto field = [](QString text) {
        // A text a spreadsheet would run as a formula gets a leading apostrophe, as the card export does.
        if (!text.isEmpty() && QStringLiteral("=+-@").contains(text.at(0)) &&
            !(text.at(0) == QLatin1Char('-') && text.size() > 1 && text.at(1).isDigit()))
            text.prepend(QLatin1Char('\''));
        // A field with a comma, a quote or a line break is wrapped in quotes with its inner quotes
        // doubled: a"b,c becomes "a""b,c".
        if (text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"')) ||
            text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                   QLatin1Char('"');
        return text;
    };
    QString out;
    const auto line = [&](const QStringList& cells) {
        QStringList quoted;
        for (const QString& c : cells)
            quoted << field(c);
        // Every record ends with CR LF, the last one included.
        out += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(header());
    // rows already ends with the totals row, so the totals come out last here too.
    for (const QStringList& r : rows(QLocale::c()))
        line(r);
    return QByteArray("\xEF\xBB\xBF") + out.toUtf8();
}
