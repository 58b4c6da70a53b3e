#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <QVector>

class CellarData;
class DataSet;
class FieldList;
class Record;
class ValueList;

// The rules that run on the card table and the journal whatever window uses them: defaults of a
// new card, the computed columns, value-list upkeep, the deletion guard and the filters.
class CellarRules
{
public:
    explicit CellarRules(CellarData& data);

    void SchedeNewRecord(DataSet& schede);
    void SchedeCalcFields(Record& card) const;
    void SchedeAfterPost(DataSet& schede);
    // False cancels the deletion silently.
    bool SchedeBeforeDelete(DataSet& schede);
    // Deletes the card only while it holds no bottle as stored now, in one statement; false (after
    // telling the user) when another program loaded bottles meanwhile, or when the card is gone.
    bool SchedeDeleteRow(DataSet& schede, qint64 id);
    void SchedeFilterRecord(const Record& card, bool& accept);
    // The card filter over every held card in one go, where it can be: the search text is read once
    // for the pass and looked for in the card set's search block; a text that extends the previous
    // one looks again only at the previous hits. False leaves the cards to SchedeFilterRecord.
    bool SchedeFilterRows(DataSet& schede, QVector<char>& pass);
    // The searched columns of a card, in the order they are joined.
    static QStringList searchedColumnNames();
    void giornaleFilterRecord(const Record& row, bool& accept) const;

    void popola_lista(const QString& table, const QString& column, ValueList& list);
    static void aggiungi_a_lista(const QString& text, ValueList& list);

    // Upper-cases a to z only, as the card search does; works on UTF-8 bytes.
    static QByteArray foldAsciiUpper(const QString& text);
    // The joined, folded text of the searched columns of a card.
    QByteArray searchKey(const Record& card) const;

private:
    // Field positions of a card, found once per field list rather than by name for every card.
    struct CardColumns
    {
        const FieldList* fields = nullptr;
        int scadenza = -1, quantita = -1, prezzoAcq = -1, pronto = -1, valore = -1;
        QVector<int> searched;
    };
    const CardColumns& columnsOf(const Record& card) const;

    CellarData& m_data;
    QString m_lastNeedleText;
    QString m_lastTagText;
    std::optional<qint64> m_lastTag;
    QByteArray m_lastNeedle;
    QByteArray m_lastPassNeedle;      // the needle of the last one-pass search, empty when none
    quint64 m_lastPassGeneration = 0; // the card set's reading it ran on
    mutable CardColumns m_columns;
};
