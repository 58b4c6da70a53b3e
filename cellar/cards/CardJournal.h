#pragma once

#include <QObject>
#include <functional>

class CardGrid;
class CellarData;
class QAction;
class QWidget;
class TJournalForm;

// The card window's "journal of this card": an action (Ctrl+J, and in the grid's context menu) that
// opens the journal window on the movements of the card the window stands on.
class CardJournal : public QObject
{
    Q_OBJECT
public:
    CardJournal(QWidget* window, CellarData& data, CardGrid* grid);

    QAction* action() const { return m_action; }
    void openForCurrentCard();
    // Shows the journal window; modal by default, a test looks at it instead.
    std::function<void(TJournalForm&)> show;

private:
    QWidget* m_window;
    CellarData& m_data;
    QAction* m_action;
};
