/*
 * Adds to the card window a Ctrl+J action that opens the journal form on the card the card set
 * stands on. The action and the grid's journal request both end in openForCurrentCard, which
 * builds the form, points it at the card's code and row ID, and passes it to show; show runs it
 * modally until something replaces it.
 */
#include "CardJournal.h"

#include "AutoAccelerators.h"
#include "CardGrid.h"
#include "CellarData.h"
#include "TJournalForm.h"

#include <QAction>
#include <QWidget>

CardJournal::CardJournal(QWidget* window, CellarData& data, CardGrid* grid)
    : QObject(window), m_window(window), m_data(data), m_action(new QAction(window))
{
    m_action->setObjectName(QStringLiteral("actGiornaleScheda"));
    m_action->setText(AutoAccelerators::plain(data.traduci(QStringLiteral("[GIORNALE_SCHEDA]"))));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // WindowShortcut lets Ctrl+J fire wherever focus is inside this window. The action has to be
    // added to the window for that.
    m_action->setShortcutContext(Qt::WindowShortcut);
    window->addAction(m_action);
    connect(m_action, &QAction::triggered, this, &CardJournal::openForCurrentCard);
    if (grid)
        grid->journalRequested = [this] { openForCurrentCard(); };
    show = [](TJournalForm& form) { form.exec(); };
}

void CardJournal::openForCurrentCard()
{
    DataSet& schede = m_data.Schede();
    // A card being written or none at all has no movements to show yet.
    if (!schede.isOpen() || schede.recNo() < 0 || schede.isEditing())
        return;
    TJournalForm form(m_data, m_window);
    form.showCard(schede.asString(QStringLiteral("Codice")), schede.current().rowId());
    show(form);
}
