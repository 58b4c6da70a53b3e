#pragma once

#include "FieldDef.h"
#include "FoldedKeyIndex.h"
#include "FoldedText.h"
#include "RowStore.h"

#include <QString>
#include <QVariant>
#include <QVector>

class Database;

// The cards of the cellar as they were when a file was read, and the two ways of finding the card a
// row of the file speaks of: its code, or its description, vintage and producer together, each
// compared without regard to case as the value lists compare (and without blanks around it).
class CardMatcher
{
public:
    enum class By { Auto, Code, Description, None };
    enum : int { NoCard = -1, SeveralCards = -2 };

    // Reads every stored column of every card, in the order of their IDs.
    void load(Database& db);

    int cardCount() const { return m_cards.size(); }
    int columnCount() const { return m_cards.columns(); }
    // Stored value of card i, by the card table's column number (the first is ID).
    QVariant value(int i, int column) const { return m_cards.value(i, column); }
    qint64 cardId(int i) const { return m_cards.integer(i, 0); }
    // The cards as read, compactly: a hundred thousand cards cost a few dozen megabytes.
    const RowStore& store() const { return m_cards; }

    // The card the row speaks of, NoCard or SeveralCards. Auto looks by code when the row has one
    // (and, when no card has that code, by description, vintage and producer among the cards without
    // a code); a row without a code is looked for by description, vintage and producer.
    int match(By by, QStringView code, QStringView description, QStringView vintage,
              QStringView producer) const;

    // Whether a value read from the file equals card i's stored one, as CardValues::same compares
    // them, without making a value of the stored cell.
    bool same(int i, int column, const FieldDef& field, const QVariant& value) const;
    // The same for a cell of the file as it was read, for a cell known to be readable.
    bool sameCell(int i, int column, const FieldDef& field, QStringView text) const;

    static QString fold(QStringView text) { return text.trimmed().toString().toCaseFolded(); }
    static QString key(QStringView description, QStringView vintage, QStringView producer);

private:
    // A stored cell as text: the stored bytes themselves for a text, a string made for anything else.
    struct CellText
    {
        QUtf8StringView utf8;
        QString other;
        bool isUtf8 = true;
    };
    CellText cellText(int card, int column) const;
    void hashCell(FoldedText::Hasher& hash, int card, int column) const;
    bool hasText(int card, int column, QStringView text) const;
    bool sameCells(int card, int other, int column) const;
    bool sameWine(int card, int other) const;
    int findByCode(QStringView code, quint64 hash) const;
    int findWine(const FoldedKeyIndex& index, QStringView description, QStringView vintage,
                 QStringView producer) const;

    RowStore m_cards;
    int m_code = 0, m_description = 0, m_vintage = 0, m_producer = 0;
    // By folded code; by folded description, vintage and producer (of every card, and of the cards
    // without a code). A key more than one card has finds SeveralCards.
    FoldedKeyIndex m_byCode;
    FoldedKeyIndex m_byDescription;
    FoldedKeyIndex m_byDescriptionWithoutCode;
};
