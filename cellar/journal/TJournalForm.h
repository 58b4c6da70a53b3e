#pragma once

#include "JournalQuery.h"
#include "MovementReversal.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TJournalForm;
}
class CellarData;
class QStandardItemModel;

// The journal as a grid, newest first, filtered by card, days, cause and reason; a movement chosen
// in it can be reversed. It reads a bounded number of rows each time the filter changes, never the
// whole journal.
class TJournalForm : public QDialog
{
    Q_OBJECT
public:
    explicit TJournalForm(CellarData& data, QWidget* parent = nullptr);
    ~TJournalForm() override;

    // Opens on one card's movements (the card window's "journal of this card").
    void showCard(const QString& code, qint64 cardId);
    void refresh();
    // Reverses the chosen movement after a confirmation.
    void reverseChosen();

    JournalQuery::Filter filter() const;
    int rowCount() const;
    qint64 chosenId() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillChoices();
    void chosenChanged();
    void warn(const QString& text);

    std::unique_ptr<Ui::TJournalForm> ui;
    CellarData& m_data;
    QStandardItemModel* m_model = nullptr;
    MovementReversal m_reversal;
    QVector<JournalQuery::Row> m_rows;
    qint64 m_cardId = 0;
    bool m_filling = false;
};
