/*
 * Loads the cards once into a compact row store and builds three hash indexes over it, then
 * answers which card a row of a file means. load fills the store and, as each card arrives, hashes
 * its folded code and its folded description, vintage and producer. A card with a code goes into
 * the code index and a card without one into the index of cards without a code; every card also
 * goes into the description index. match hashes the row's texts the same way and asks an index,
 * whose callbacks check candidates against the stored UTF-8 bytes. load must run before any
 * lookup.
 */
#include "CardMatcher.h"

#include "CardValues.h"
#include "CsvFormat.h"
#include "Database.h"
#include "Record.h"
#include "RowSource.h"

// match returns what FoldedKeyIndex::find gives without translating it, so the two sets of
// sentinels must have the same values.
static_assert(int(CardMatcher::NoCard) == int(FoldedKeyIndex::NoCard) &&
              int(CardMatcher::SeveralCards) == int(FoldedKeyIndex::SeveralCards));

// The unit separator between the parts keeps ("ab", "c") and ("a", "bc") apart; for example "
// Barolo ", "2015", "X" gives "barolo", separator, "2015", separator, "x".
QString CardMatcher::key(QStringView description, QStringView vintage, QStringView producer)
{
    // Folded as a whole: the separators fold to themselves, and one text costs one allocation.
    const QStringView d = description.trimmed(), v = vintage.trimmed(), p = producer.trimmed();
    QString k;
    // Plus two for the two separators, so appending never reallocates.
    k.reserve(d.size() + v.size() + p.size() + 2);
    k.append(d).append(QLatin1Char('\x1f')).append(v).append(QLatin1Char('\x1f')).append(p);
    return std::move(k).toCaseFolded();
}

// Avoids making a QVariant for the stored cell in two common cases: a stored text against a string
// is compared straight from its UTF-8 bytes, and a stored real or null in a Float column is
// compared as a double.
bool CardMatcher::same(int i, int column, const FieldDef& field, const QVariant& value) const
{
    const RowStore::Type type = m_cards.type(i, column);
    if (field.kind == FieldKind::Text && type == RowStore::Text && value.typeId() == QMetaType::QString) {
        int bytes = 0;
        const char* utf8 = m_cards.text(i, column, &bytes);
        return QAnyStringView::equal(QUtf8StringView(utf8, bytes), value.toString());
    }
    if (field.kind == FieldKind::Float && (type == RowStore::Real || type == RowStore::Null)) {
        // A null stored number is taken as 0.0, so it equals a read zero.
        const double stored = type == RowStore::Real ? m_cards.real(i, column) : 0.0;
        return CardValues::same(field, value, stored);
    }
    return CardValues::same(field, value, m_cards.value(i, column));
}

// A null cell keeps isUtf8 true with an empty view, so a missing cell reads as empty text; only
// non-text cells pay for a QString.
CardMatcher::CellText CardMatcher::cellText(int card, int column) const
{
    CellText t;
    switch (m_cards.type(card, column)) {
    case RowStore::Null:
        break;
    case RowStore::Text: {
        int bytes = 0;
        const char* utf8 = m_cards.text(card, column, &bytes);
        t.utf8 = QUtf8StringView(utf8, bytes);
        break;
    }
    default:
        t.other = m_cards.value(card, column).toString();
        t.isUtf8 = false;
    }
    return t;
}

// Feeds the cell to the hasher in whichever form cellText gives, so text cells are not converted
// to UTF-16.
void CardMatcher::hashCell(FoldedText::Hasher& hash, int card, int column) const
{
    const CellText t = cellText(card, column);
    if (t.isUtf8)
        hash.add(t.utf8);
    else
        hash.add(QStringView(t.other));
}

bool CardMatcher::hasText(int card, int column, QStringView text) const
{
    const CellText t = cellText(card, column);
    return t.isUtf8 ? FoldedText::equal(text, t.utf8) : FoldedText::equal(text, QStringView(t.other));
}

// Picks the FoldedText::equal overload for each pair of forms; the last case is a UTF-8 a against
// a string b, with the arguments swapped.
bool CardMatcher::sameCells(int card, int other, int column) const
{
    const CellText a = cellText(card, column), b = cellText(other, column);
    if (a.isUtf8 && b.isUtf8)
        return FoldedText::equal(a.utf8, b.utf8);
    if (!a.isUtf8)
        return b.isUtf8 ? FoldedText::equal(QStringView(a.other), b.utf8)
                        : FoldedText::equal(QStringView(a.other), QStringView(b.other));
    return FoldedText::equal(QStringView(b.other), a.utf8);
}

bool CardMatcher::sameWine(int card, int other) const
{
    return sameCells(card, other, m_description) && sameCells(card, other, m_vintage) &&
           sameCells(card, other, m_producer);
}

// Clears and refills the store and all three indexes, sized from the source's hint of rows and
// text bytes.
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
    // One store column per field of the card table, in the table's order, so the column numbers
    // from indexOf address the store.
    m_cards.reset(int(cards.fields.size()));
    m_cards.reserve(int(rows), textBytes);
    m_byCode.reserve(rows);
    m_byDescription.reserve(rows);
    m_code = cards.indexOf(QStringLiteral("Codice"));
    m_description = cards.indexOf(QStringLiteral("Descrizione"));
    m_vintage = cards.indexOf(QStringLiteral("Anno"));
    m_producer = cards.indexOf(QStringLiteral("Produttore"));
    // The equalities the indexes use for cards that share a key hash: the code column alone, or
    // all three wine columns.
    const FoldedKeyIndex::SameCards sameCode = [this](int a, int b) { return sameCells(a, b, m_code); };
    const FoldedKeyIndex::SameCards sameWine = [this](int a, int b) { return this->sameWine(a, b); };
    // Runs once per card as readAll stores it; card is its row in m_cards, so the hashing reads
    // cells that are already stored.
    source.readAll(m_cards, [&](int card) {
        FoldedText::Hasher code, wine;
        hashCell(code, card, m_code);
        hashCell(wine, card, m_description);
        // Field boundaries are marked in the same order as findWine marks them, so a stored card
        // and a searched row hash alike.
        wine.separate();
        hashCell(wine, card, m_vintage);
        wine.separate();
        hashCell(wine, card, m_producer);
        // A card whose code hashes as empty goes into the index of cards without a code, which
        // Auto searches when a row's code finds nothing.
        if (!code.empty())
            m_byCode.add(code.value(), card, sameCode);
        else
            m_byDescriptionWithoutCode.add(wine.value(), card, sameWine);
        // Every card is here, with or without a code; rows without a code and By::Description
        // search this index.
        m_byDescription.add(wine.value(), card, sameWine);
    });
    m_cards.squeeze();
}

// Text columns compare exactly, without trimming or folding, and a null stored text equals only
// "". A blank Float cell reads as 0, so "" equals a null or zero stored number. A DateTime cell is
// parsed and rewritten in the stored form, so "31.12.2024" equals the text formatDayTime stores
// for that day.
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
        // Trimming decides only whether the cell is blank; a non-blank text that does not parse is
        // never the same.
        if (!text.trimmed().isEmpty() && !CardValues::parseNumber(text, value))
            return false;
        const double stored = type == RowStore::Real      ? m_cards.real(i, column)
                              : type == RowStore::Integer ? double(m_cards.integer(i, column))
                                                          : 0.0;
        return CardValues::same(field, value, stored);
    }
    if (field.kind == FieldKind::DateTime && (type == RowStore::Text || type == RowStore::Null)) {
        int bytes = 0;
        // A null stored date leaves bytes at 0, so it compares as empty text.
        const char* utf8 = type == RowStore::Text ? m_cards.text(i, column, &bytes) : nullptr;
        if (text.trimmed().isEmpty())
            return bytes == 0;
        QDate day;
        QTime time;
        if (!CardValues::parseDate(text, day, time))
            return false;
        return QAnyStringView::equal(QUtf8StringView(utf8, bytes), Record::formatDayTime(day, time));
    }
    // A cell that cannot be read is never the same as the card's, so a row of such cells is checked.
    QVariant value;
    QString problem;
    return CardValues::fromText(field, text, value, problem) &&
           CardValues::same(field, value, m_cards.value(i, column));
}

// Each candidate sharing the hash is confirmed by its folded code, so cards that only collide on
// the hash are not taken.
int CardMatcher::findByCode(QStringView code, quint64 hash) const
{
    return m_byCode.find(hash, [&](int card) { return hasText(card, m_code, code); });
}

// Hashes the row's three texts as load hashed the cards, then confirms each candidate column by
// column.
int CardMatcher::findWine(const FoldedKeyIndex& index, QStringView description, QStringView vintage,
                          QStringView producer) const
{
    FoldedText::Hasher wine;
    wine.add(description);
    wine.separate();
    wine.add(vintage);
    wine.separate();
    wine.add(producer);
    return index.find(wine.value(), [&](int card) {
        return hasText(card, m_description, description) && hasText(card, m_vintage, vintage) &&
               hasText(card, m_producer, producer);
    });
}

// For example, Auto with code "ABC" gives the card coded "ABC" if there is one, otherwise the
// match on wine among cards without a code. A row with a blank code uses the wine of all cards.
// By::Code with a blank code gives NoCard and never falls back to the wine.
int CardMatcher::match(By by, QStringView code, QStringView description, QStringView vintage,
                       QStringView producer) const
{
    FoldedText::Hasher c;
    c.add(code);
    switch (by) {
    case By::None:
        return NoCard;
    case By::Code:
        return c.empty() ? NoCard : findByCode(code, c.value());
    case By::Description:
        return findWine(m_byDescription, description, vintage, producer);
    case By::Auto:
        break;
    }
    // A row with neither a code nor a description gives NoCard even when it has a vintage or a
    // producer.
    if (c.empty() && description.trimmed().isEmpty())
        return NoCard;
    if (c.empty())
        return findWine(m_byDescription, description, vintage, producer);
    const int byCode = findByCode(code, c.value());
    if (byCode != NoCard)
        return byCode;
    // A card with another code is another bottle, even with the same name.
    return findWine(m_byDescriptionWithoutCode, description, vintage, producer);
}
