#include "CardMatcher.h"

#include "CsvFormat.h"
#include "Database.h"

namespace {
void remember(QHash<QString, int>& index, const QString& key, int card)
{
    auto it = index.find(key);
    if (it == index.end())
        index.insert(key, card);
    else
        it.value() = CardMatcher::SeveralCards;
}
} // namespace

QString CardMatcher::key(const QString& description, const QString& vintage, const QString& producer)
{
    return fold(description) + QLatin1Char('\x1f') + fold(vintage) + QLatin1Char('\x1f') + fold(producer);
}

void CardMatcher::load(Database& db)
{
    const TableDef& cards = CsvFormat::cards();
    QStringList names;
    for (const FieldDef& f : cards.fields)
        names << QLatin1Char('"') + f.name + QLatin1Char('"');
    m_columns = int(names.size());
    m_values.clear();
    m_byCode.clear();
    m_byDescription.clear();
    m_byDescriptionWithoutCode.clear();
    m_count = 0;
    const int code = cards.indexOf(QStringLiteral("Codice"));
    const int description = cards.indexOf(QStringLiteral("Descrizione"));
    const int vintage = cards.indexOf(QStringLiteral("Anno"));
    const int producer = cards.indexOf(QStringLiteral("Produttore"));
    db.forEachRow(QStringLiteral("SELECT count(*) FROM Schede"), [&](const QVariant* values, int) {
        const qsizetype cards = values[0].toLongLong();
        m_values.reserve(cards * m_columns);
        m_byCode.reserve(cards);
        m_byDescription.reserve(cards);
    });
    db.forEachRow(QStringLiteral("SELECT %1 FROM Schede ORDER BY ID").arg(names.join(QLatin1Char(','))),
                  [&](const QVariant* values, int n) {
                      for (int i = 0; i < n; ++i)
                          m_values << values[i];
                      const int card = m_count++;
                      const QString c = fold(values[code].toString());
                      const QString k = key(values[description].toString(), values[vintage].toString(),
                                            values[producer].toString());
                      if (!c.isEmpty())
                          remember(m_byCode, c, card);
                      else
                          remember(m_byDescriptionWithoutCode, k, card);
                      remember(m_byDescription, k, card);
                  });
}

int CardMatcher::find(const QHash<QString, int>& index, const QString& key) const
{
    return index.value(key, NoCard);
}

int CardMatcher::match(By by, const QString& code, const QString& description, const QString& vintage,
                       const QString& producer) const
{
    const QString c = fold(code);
    switch (by) {
    case By::None:
        return NoCard;
    case By::Code:
        return c.isEmpty() ? NoCard : find(m_byCode, c);
    case By::Description:
        return find(m_byDescription, key(description, vintage, producer));
    case By::Auto:
        break;
    }
    if (fold(description).isEmpty() && c.isEmpty())
        return NoCard;
    if (c.isEmpty())
        return find(m_byDescription, key(description, vintage, producer));
    const int byCode = find(m_byCode, c);
    if (byCode != NoCard)
        return byCode;
    // A card with another code is another bottle, even with the same name.
    return find(m_byDescriptionWithoutCode, key(description, vintage, producer));
}
