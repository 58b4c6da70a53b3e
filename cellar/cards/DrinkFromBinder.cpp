/*
 * Binds a date box to the drink-from day stored beside the current card. load reads the day
 * whenever the card set moves or changes state, store writes each date the box reports, and
 * showState puts the window's state into words in the label. m_cardId is 0 when no stored card is
 * current, which empties and disables the box.
 */
#include "DrinkFromBinder.h"

#include "CellarData.h"
#include "DataSetError.h"
#include "DateBox.h"
#include "DrinkingWindow.h"
#include "Messenger.h"

#include <QLabel>
#include <QSqlQuery>

DrinkFromBinder::DrinkFromBinder(CellarData& data, DateBox* box, QLabel* state, QObject* parent)
    : QObject(parent), m_data(data), m_box(box), m_state(state)
{
    connect(&m_data.Schede(), &DataSet::currentChanged, this, [this] { load(); });
    connect(&m_data.Schede(), &DataSet::stateChanged, this, [this] { load(); });
    connect(m_box, &DateBox::dateChanged, this, [this] { store(); });
}

void DrinkFromBinder::load()
{
    DataSet& schede = m_data.Schede();
    // A card being inserted counts as no card, so nothing can be stored for it until it exists.
    const bool onCard = schede.isOpen() && schede.recNo() >= 0 && schede.state() != DataSet::State::Insert;
    m_cardId = onCard ? schede.current().rowId() : 0;
    QDate day;
    try {
        if (m_cardId)
            day = DrinkingWindow::fromDay(m_data.DB(), m_cardId);
    } catch (const DataSetError&) {
        // A reading that fails now (the file held by a writer) shows an empty box; the next move reads again.
    }
    // setDate fires dateChanged. m_loading makes store ignore it, so a day just read is not
    // written back.
    m_loading = true;
    m_box->setDate(day);
    m_box->setEnabled(m_cardId != 0);
    m_loading = false;
    showState();
}

void DrinkFromBinder::store()
{
    if (m_loading || !m_cardId)
        return;
    try {
        DrinkingWindow::storeFromDay(m_data.DB(), m_cardId, m_box->date());
        // dayStored is emitted only once the write has succeeded.
        Q_EMIT dayStored();
    } catch (const DataSetError& e) {
        if (Messenger* msg = m_data.messenger())
            msg->warning(e.message());
    }
    showState();
}

void DrinkFromBinder::showState()
{
    if (!m_cardId) {
        m_state->clear();
        m_box->setAccessibleDescription(QString());
        return;
    }
    const QDate until = m_data.Schede().current().asDateTime(QStringLiteral("Scadenza")).date();
    // The table is indexed by int(state), so it must follow the order of DrinkingWindow::State,
    // with the unused first entry standing for Unknown.
    static const char* const keys[] = {"", "[BERE_GIOVANE]", "[BERE_PRONTO]", "[BERE_PASSATO]"};
    const auto state = DrinkingWindow::state(m_box->date(), until, m_data.clock().now().date());
    m_state->setText(state == DrinkingWindow::State::Unknown
                         ? QString()
                         : m_data.traduci(QLatin1String(keys[int(state)])));
    m_box->setAccessibleDescription(m_state->text());
}
