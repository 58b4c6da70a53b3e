#pragma once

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

    // Reads every stored column of every card.
    void load(Database& db);

    int cardCount() const { return m_count; }
    int columnCount() const { return m_columns; }
    // Stored values of card i, in the card table's column order (the first is ID).
    const QVariant* card(int i) const { return m_values.constData() + qsizetype(i) * m_columns; }
    qint64 cardId(int i) const { return card(i)[0].toLongLong(); }

    // The card the row speaks of, NoCard or SeveralCards. Auto looks by code when the row has one
    // (and, when no card has that code, by description, vintage and producer among the cards without
    // a code); a row without a code is looked for by description, vintage and producer.
    int match(By by, const QString& code, const QString& description, const QString& vintage,
              const QString& producer) const;

    static QString fold(const QString& text) { return text.trimmed().toCaseFolded(); }
    static QString key(const QString& description, const QString& vintage, const QString& producer);

private:
    int find(const QHash<QString, int>& index, const QString& key) const;

    int m_count = 0;
    int m_columns = 0;
    QVector<QVariant> m_values;
    // Folded key -> card, or SeveralCards when more than one card has it.
    QHash<QString, int> m_byCode;
    QHash<QString, int> m_byDescription;
    QHash<QString, int> m_byDescriptionWithoutCode;
};
