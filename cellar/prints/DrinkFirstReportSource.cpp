/*
 * Feeds a print with the card set's rows in drink-first order, plus three computed fields for each
 * card. first() reads every row once and builds a candidate from its ID, Scadenza, Quantita and
 * the drink-from day that the callback supplies. It keeps the ranking from
 * DrinkingWindow::drinkFirst as row positions with their window ends. next() and eof() walk that
 * ranking. row() reads the ranked card's row only when asked. Field indexes past the card's own
 * fields stand for the extras, which are computed from the ranked entry and the day fixed in
 * first().
 */
#include "DrinkFirstReportSource.h"

#include "DataSet.h"
#include "DataSetReportSource.h"
#include "DisplayFormat.h"
#include "DrinkingWindow.h"
#include "ReportError.h"

#include <cmath>

namespace {

// Matched case-insensitively in fieldIndex; position e maps to cardFields() + e, so the order must
// follow the Extra enum.
const char* const extraNames[] = {"Bere_dal", "Giorni", "Passato"};

} // namespace

DrinkFirstReportSource::DrinkFirstReportSource(DataSet& cards, FromDays fromDays, Today today)
    : m_cards(cards), m_fromDays(std::move(fromDays)), m_today(std::move(today))
{
}

int DrinkFirstReportSource::cardFields() const
{
    return m_cards.fields().count();
}

void DrinkFirstReportSource::first()
{
    // These are reset before the open check, so a closed set leaves eof() true with no cached row
    // from an earlier walk.
    m_haveRow = false;
    m_order.clear();
    m_at = 0;
    // The set's own first() stores an edit and runs the print's filter again, as a card print does.
    m_cards.first();
    if (!m_cards.isOpen())
        return;
    // Without a callback the map is empty, so every card's from day is invalid and Bere_dal and
    // Passato come back empty.
    const QHash<qint64, QDate> fromDays = m_fromDays ? m_fromDays() : QHash<qint64, QDate>();
    // The day is fixed once, so every Giorni and Passato of one walk is counted against the same
    // day.
    m_day = m_today ? m_today() : QDate::currentDate();
    const FieldList& fields = m_cards.fields();
    const int id = fields.indexOf(QStringLiteral("ID"));
    const int scadenza = fields.indexOf(QStringLiteral("Scadenza"));
    const int quantita = fields.indexOf(QStringLiteral("Quantita"));
    QVector<DrinkingWindow::Candidate> cards;
    QHash<qint64, int> indexOf;
    const int count = m_cards.recordCount();
    for (int i = 0; i < count; ++i) {
        const Record& r = m_cards.rowAt(i);
        DrinkingWindow::Candidate c;
        c.cardId = r.value(id).toLongLong();
        QTime time;
        // A Scadenza that does not split into a date and a time leaves until invalid, which
        // empties Giorni and Passato for that card.
        if (!Record::splitDateTime(r.value(scadenza).toString(), &c.until, &time))
            c.until = QDate();
        c.from = fromDays.value(c.cardId);
        c.bottles = r.value(quantita).toDouble();
        // On a duplicate ID, insert replaces the earlier position, so every ranked entry with that
        // ID reads the last such row.
        indexOf.insert(c.cardId, i);
        cards << c;
    }
    for (const DrinkingWindow::Candidate& c : DrinkingWindow::drinkFirst(cards, m_day))
        m_order << Ranked{indexOf.value(c.cardId), c.from, c.until};
    m_generation = m_cards.readGeneration();
}

void DrinkFirstReportSource::next()
{
    m_haveRow = false;
    // The cached record belongs to the previous position, so it must be read again.
    ++m_at;
}

const Record& DrinkFirstReportSource::row() const
{
    if (!m_haveRow) {
        // Rows read again under the walk would shift the positions: the print stops rather than put
        // one card's values beside another's dates.
        if (m_cards.readGeneration() != m_generation)
            throw ReportError(QStringLiteral("The cards changed while the print was being prepared: "
                                             "print again."));
        m_row = m_cards.rowAt(m_order.at(m_at).index);
        m_haveRow = true;
    }
    return m_row;
}

int DrinkFirstReportSource::fieldIndex(const QString& name) const
{
    for (int e = 0; e < ExtraCount; ++e)
        if (name.compare(QLatin1String(extraNames[e]), Qt::CaseInsensitive) == 0)
            return cardFields() + e;
    return m_cards.fields().indexOf(name);
}

QVariant DrinkFirstReportSource::value(int field) const
{
    // Past the end, or for an unknown name's -1, the value is empty.
    if (eof() || field < 0)
        return {};
    if (field < cardFields())
        return DataSetReportSource::reportValue(m_cards.fields(), row(), field);
    const Ranked& r = m_order.at(m_at);
    switch (field - cardFields()) {
    case BereDal:
        return r.from.isValid() ? QVariant(r.from.startOfDay()) : QVariant();
    case Giorni:
        // These are days from the fixed day to the drink-by day, negative once it has passed: 1
        // March to 11 March gives 10.0.
        return r.until.isValid() ? QVariant(double(m_day.daysTo(r.until))) : QVariant();
    case Passato:
        if (!r.from.isValid() || !r.until.isValid())
            return {};
        // The fraction from passed, times 100 and rounded: 0.374 gives 37.0.
        return QVariant(std::round(DrinkingWindow::passed(r.from, r.until, m_day) * 100.0));
    default:
        return {};
    }
}

bool DrinkFirstReportSource::displayText(int field, QString* text) const
{
    if (field < cardFields())
        return DataSetReportSource::displayText(m_cards.fields(), eof() ? nullptr : &row(), field, text);
    // Only Bere_dal gets text here; Giorni and Passato return false and leave their text to their
    // values.
    if (field - cardFields() != BereDal)
        return false;
    // As the card's own dates show: the locale's short date, whatever the time zone.
    const QDate from = eof() ? QDate() : m_order.at(m_at).from;
    *text = from.isValid() ? DisplayFormat::display(Record::formatDayTime(from, QTime(0, 0)),
                                                    int(FieldKind::DateTime), QString())
                           : QString();
    return true;
}
