/*
 * Keeps the order of the card set. A title click or the sort dialog's terms become sort terms, and
 * drink first becomes a ranked order built from each row's drink-from day, drink-by text and
 * bottles. Every change goes through keepingCurrent, which runs it under the guard, finds the
 * previous card again by ID and refreshes the header's mark. A change of days during an edit only
 * sets m_rankAgain. The state watcher ranks again once the set is back in Browse.
 */
#include "CardOrder.h"

#include "CardGrid.h"
#include "CellarData.h"
#include "Clock.h"
#include "DataSet.h"
#include "DrinkingWindow.h"
#include "FieldList.h"
#include "Record.h"
#include "RowStore.h"

#include <QTimer>

#include <limits>
#include <memory>

CardOrder::CardOrder(CellarData& data, CardGrid* grid, Guard guard, QObject* parent)
    : QObject(parent), m_data(data), m_grid(grid), m_guard(std::move(guard))
{
    connect(grid, &CardGrid::titleClicked, this, &CardOrder::sortByTitle);
    connect(grid, &CardGrid::sortRequested, this, &CardOrder::sortBy);
    grid->drinkFirstRequested = [this](bool on) { setDrinkFirst(on); };
    connect(&data.Schede(), &DataSet::stateChanged, this, [this](DataSet::State state) {
        // After the set has finished storing, not in the middle of it.
        if (m_rankAgain && state == DataSet::State::Browse) {
            m_rankAgain = false;
            // The zero-delay timer runs the ranking after the set's stateChanged has returned, not
            // inside the set's own signal.
            QTimer::singleShot(0, this, [this] { daysChanged(); });
        }
    });
}

void CardOrder::sortByTitle(const QString& field)
{
    // Example: a click on "Quantita" gives "[Quantita] ASC", "[Descrizione] ASC". A click on
    // Descrizione gives that single term, never the same column twice.
    QStringList terms{QLatin1Char('[') + field + QStringLiteral("] ASC")};
    if (field != QLatin1String("Descrizione"))
        terms << QStringLiteral("[Descrizione] ASC");
    sortBy(terms);
}

void CardOrder::sortBy(const QStringList& terms)
{
    keepingCurrent([&terms](DataSet& s) { s.setSortTerms(terms); });
}

void CardOrder::setDrinkFirst(bool on)
{
    if (!on) {
        sortBy({CellarData::defaultCardOrder()});
        return;
    }
    keepingCurrent([this](DataSet& s) {
        // Days kept beside the cards, read as the order is made: another program's change of them
        // counts from the next time drink first is chosen.
        s.setRankedOrder(drinkFirstRank(s.fields(), DrinkingWindow::loadFromDays(m_data.DB()),
                                        m_data.clock().now().date()),
                         {CellarData::defaultCardOrder()});
    });
}

bool CardOrder::isDrinkFirst() const
{
    return m_data.Schede().isRanked();
}

void CardOrder::daysChanged()
{
    if (!isDrinkFirst())
        return;
    // A new order would end the user's editing of the card: it waits until the card is stored.
    if (m_data.Schede().isEditing())
        m_rankAgain = true;
    else
        setDrinkFirst(true);
}

void CardOrder::showMark()
{
    const DataSet& s = m_data.Schede();
    // A ranked order sorts by no column, so an empty list clears the mark.
    m_grid->showSortMark(s.isRanked() ? QStringList() : s.sortTerms());
}

void CardOrder::keepingCurrent(const std::function<void(DataSet&)>& change)
{
    m_guard([this, &change] {
        DataSet& s = m_data.Schede();
        // The ID is read before the change. When the set is closed or has no current row it stays
        // an invalid QVariant, and locate is skipped.
        const QVariant current = s.isOpen() && s.recNo() >= 0 ? s.value(QStringLiteral("ID")) : QVariant();
        change(s);
        if (current.isValid())
            s.locate(QStringLiteral("ID"), current);
    });
    // showMark runs whatever the guard reported, so the mark follows the terms the set holds now.
    showMark();
}

HeldOrder::Rank CardOrder::drinkFirstRank(const FieldList& fields, QHash<qint64, QDate> fromDays,
                                          const QDate& today)
{
    // The column indexes are looked up once, outside the rank. A missing column gives -1, and the
    // rank then falls back to the row ID, no drink-by day and 0 bottles.
    const int id = fields.indexOf(QStringLiteral("ID"));
    const int until = fields.indexOf(QStringLiteral("Scadenza"));
    const int bottles = fields.indexOf(QStringLiteral("Quantita"));
    // The hash sits behind a shared pointer, so copies of the rank share one table of days instead
    // of each carrying its own.
    auto days = std::make_shared<const QHash<qint64, QDate>>(std::move(fromDays));
    return [days, today, id, until, bottles](const RowStore& store, int slot) {
        DrinkingWindow::Candidate c;
        c.cardId = id >= 0 ? store.value(slot, id).toLongLong() : store.rowId(slot);
        c.from = days->value(c.cardId);
        if (until >= 0 && store.type(slot, until) == RowStore::Text) {
            int n = 0;
            const char* text = store.text(slot, until, &n);
            QTime time;
            // A drink-by text that does not split into a date leaves until as a null date.
            if (!Record::splitDateTime(QString::fromUtf8(text, n), &c.until, &time))
                c.until = QDate();
        }
        c.bottles = bottles >= 0 ? store.real(slot, bottles) : 0;
        HeldOrder::RankKey key;
        if (!DrinkingWindow::drinkFirstKey(c, today, &key.first, &key.second))
            key = {std::numeric_limits<double>::infinity(), 0};
        return key;
    };
}
