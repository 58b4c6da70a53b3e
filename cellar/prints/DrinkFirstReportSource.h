#pragma once

#include "Record.h"
#include "ReportDataSet.h"

#include <QDate>
#include <QHash>
#include <QVector>
#include <functional>

class DataSet;

// The cards in their drinking window today, with bottles, "drink first": the most of their window
// passed first, then the most bottles (see DrinkingWindow::drinkFirst). It walks the card set as the
// print's selection left it, and adds to a card's fields its "drink from" day ("Bere_dal", kept beside
// the card), the days left to its drink-by day ("Giorni") and how much of its window has passed, in
// percent ("Passato"; only for a window with both ends). The card set's cursor does not move.
class DrinkFirstReportSource : public ReportDataSet
{
public:
    using FromDays = std::function<QHash<qint64, QDate>()>;
    using Today = std::function<QDate()>;
    DrinkFirstReportSource(DataSet& cards, FromDays fromDays, Today today);

    static QString setName() { return QStringLiteral("MainForm.Pronti"); }

    void reportStarts() override { m_haveRow = false; }
    void first() override;
    void next() override;
    bool eof() const override { return m_at >= m_order.size(); }
    int fieldIndex(const QString& name) const override;
    QVariant value(int field) const override;
    bool displayText(int field, QString* text) const override;

private:
    enum Extra { BereDal, Giorni, Passato, ExtraCount };
    struct Ranked
    {
        int index = 0;
        QDate from, until;
    };
    const Record& row() const;
    int cardFields() const;

    DataSet& m_cards;
    FromDays m_fromDays;
    Today m_today;
    QDate m_day;
    QVector<Ranked> m_order;
    int m_at = 0;
    quint64 m_generation = 0;
    mutable Record m_row;
    mutable bool m_haveRow = false;
};
