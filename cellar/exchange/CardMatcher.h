#pragma once

#include "FieldDef.h"
#include "RowStore.h"

#include <QHash>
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
    int match(By by, const QString& code, const QString& description, const QString& vintage,
              const QString& producer) const;

    // Whether a value read from the file equals card i's stored one, as CardValues::same compares
    // them, without making a value of the stored cell.
    bool same(int i, int column, const FieldDef& field, const QVariant& value) const;
    // The same for a cell of the file as it was read, for a cell known to be readable.
    bool sameCell(int i, int column, const FieldDef& field, QStringView text) const;

    static QString fold(const QString& text) { return text.trimmed().toCaseFolded(); }
    static QString key(const QString& description, const QString& vintage, const QString& producer);

private:
    int find(const QHash<QString, int>& index, const QString& key) const;

    RowStore m_cards;
    // Folded key -> card, or SeveralCards when more than one card has it.
    QHash<QString, int> m_byCode;
    QHash<QString, int> m_byDescription;
    QHash<QString, int> m_byDescriptionWithoutCode;
};
