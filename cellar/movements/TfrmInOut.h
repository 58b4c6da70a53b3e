#pragma once

#include "MovementReversal.h"
#include "StockMovement.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class TfrmInOut;
}
class CellarData;
class DataSetModel;
class QLabel;

// The movement window: find a card by any of its words or its bar code, then load bottles into the
// cellar or unload them. The list is the card table itself, filtered by the search text; the
// chosen card is the one under the table's cursor.
class TfrmInOut : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInOut(CellarData& data, QWidget* parent = nullptr);
    ~TfrmInOut() override;

    void ckdescrizioneChange();
    // A click on row `row` of the list.
    void DBGrid1CellClick(int row);
    void BitBtn1Click();
    void BitBtn2Click();
    void FormShow();
    void FormClose();

    bool isCardChosen() const { return m_chosenRowId != 0; }
    // What the last movement or undo did, as the status line beside the undo button says it.
    QString statusText() const;
    // Reverses the last movement made since the window opened, after a confirmation.
    void undoLastMovement();

    // Window placement in "form.ini", section "INOUT", in the current folder.
    void restorePlacement();
    void savePlacement();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void chooseCurrentCard();
    void enterNoCardState();
    void cursorMovedInList(int row);
    void syncListToCursor();
    bool standOnChosenCard();
    void makeMovement(StockMovement::Kind kind);
    // Runs a handler; false when it raised an error, which has been told.
    bool guard(const std::function<void()>& step);
    void warn(const QString& text);
    // Reason, note and undo: what a movement carries beyond the journal's columns.
    void setUpOperations();
    void fillReasons();
    MovementNote noteFor(StockMovement::Kind kind) const;

    std::unique_ptr<Ui::TfrmInOut> ui;
    CellarData& m_data;
    StockMovement m_movement;
    DataSetModel* m_model = nullptr;
    qint64 m_chosenRowId = 0;
    bool m_syncing = false;
    bool m_closed = true;
    MovementReversal m_reversal;
    qint64 m_undoable = 0; // the journal row of the last movement made in this opening
    QLabel* m_status = nullptr;
};
