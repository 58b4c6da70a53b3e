#include "CardMatcher.h"

#include "CardValues.h"
#include "CsvFormat.h"
#include "Database.h"
#include "Record.h"
#include "RowSource.h"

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
    // Folded as a whole: the separators fold to themselves, and one text costs one allocation.
    const QStringView d = QStringView(description).trimmed(), v = QStringView(vintage).trimmed(),
                     p = QStringView(producer).trimmed();
    QString k;
    k.reserve(d.size() + v.size() + p.size() + 2);
    k.append(d).append(QLatin1Char('\x1f')).append(v).append(QLatin1Char('\x1f')).append(p);
    return std::move(k).toCaseFolded();
}

bool CardMatcher::same(int i, int column, const FieldDef& field, const QVariant& value) const
{
    const RowStore::Type type = m_cards.type(i, column);
    if (field.kind == FieldKind::Text && type == RowStore::Text && value.typeId() == QMetaType::QString) {
        int bytes = 0;
        const char* utf8 = m_cards.text(i, column, &bytes);
        return QAnyStringView::equal(QUtf8StringView(utf8, bytes), value.toString());
    }
    if (field.kind == FieldKind::Float && (type == RowStore::Real || type == RowStore::Null)) {
        const double stored = type == RowStore::Real ? m_cards.real(i, column) : 0.0;
        return CardValues::same(field, value, stored);
    }
    return CardValues::same(field, value, m_cards.value(i, column));
}

void CardMatcher::load(Database& db)
{
    const TableDef& cards = CsvFormat::cards();
    m_byCode.clear();
    m_byDescription.clear();
    m_byDescriptionWithoutCode.clear();
    // The storage the engine under the cellar gives: the file's or a server's.
    const std::unique_ptr<RowSource> storage = db.rowSource(cards);
    RowSource& source = *storage;
    qint64 rows = 0, textBytes = 0;
    source.sizeHint(&rows, &textBytes);
    m_cards.reset(int(cards.fields.size()));
    m_cards.reserve(int(rows), textBytes);
    m_byCode.reserve(rows);
    m_byDescription.reserve(rows);
    const int code = cards.indexOf(QStringLiteral("Codice"));
    const int description = cards.indexOf(QStringLiteral("Descrizione"));
    const int vintage = cards.indexOf(QStringLiteral("Anno"));
    const int producer = cards.indexOf(QStringLiteral("Produttore"));
    auto text = [this](int card, int column) {
        if (m_cards.type(card, column) == RowStore::Text) {
            int bytes = 0;
            const char* utf8 = m_cards.text(card, column, &bytes);
            return QString::fromUtf8(utf8, bytes);
        }
        return m_cards.value(card, column).toString();
    };
    source.readAll(m_cards, [&](int card) {
        const QString c = fold(text(card, code));
        const QString k = key(text(card, description), text(card, vintage), text(card, producer));
        if (!c.isEmpty())
            remember(m_byCode, c, card);
        else
            remember(m_byDescriptionWithoutCode, k, card);
        remember(m_byDescription, k, card);
    });
    m_cards.squeeze();
}

bool CardMatcher::sameCell(int i, int column, const FieldDef& field, QStringView text) const
{
    const RowStore::Type type = m_cards.type(i, column);
    if (field.kind == FieldKind::Text && type == RowStore::Null)
        return text.isEmpty();
    if (field.kind == FieldKind::Text && type == RowStore::Text) {
        int bytes = 0;
        const char* utf8 = m_cards.text(i, column, &bytes);
        return QAnyStringView::equal(QUtf8StringView(utf8, bytes), text);
    }
    if (field.kind == FieldKind::Float && type != RowStore::Text) {
        // An empty number counts as zero, as the cellar shows and computes it.
        double value = 0.0;
        if (!text.trimmed().isEmpty() && !CardValues::parseNumber(text, value))
            return false;
        const double stored = type == RowStore::Real      ? m_cards.real(i, column)
                              : type == RowStore::Integer ? double(m_cards.integer(i, column))
                                                          : 0.0;
        return CardValues::same(field, value, stored);
    }
    if (field.kind == FieldKind::DateTime && (type == RowStore::Text || type == RowStore::Null)) {
        int bytes = 0;
        const char* utf8 = type == RowStore::Text ? m_cards.text(i, column, &bytes) : nullptr;
        if (text.trimmed().isEmpty())
            return bytes == 0;
        QDate day;
        QTime time;
        if (!CardValues::parseDate(text, day, time))
            return false;
        return QAnyStringView::equal(QUtf8StringView(utf8, bytes), Record::formatDayTime(day, time));
    }
    QVariant value;
    QString problem;
    CardValues::fromText(field, text, value, problem);
    return CardValues::same(field, value, m_cards.value(i, column));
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
    if (c.isEmpty() && QStringView(description).trimmed().isEmpty())
        return NoCard;
    if (c.isEmpty())
        return find(m_byDescription, key(description, vintage, producer));
    const int byCode = find(m_byCode, c);
    if (byCode != NoCard)
        return byCode;
    // A card with another code is another bottle, even with the same name.
    return find(m_byDescriptionWithoutCode, key(description, vintage, producer));
}
