/*
 * Turns a parsed CSV table into an import plan, one Row per file row. Each row's cells are
 * converted to card columns, matched against the loaded cards and checked column by column, then
 * given an action with a reason key and argument. Rows that repeat their matched card cell for
 * cell keep no values of their own; other rows keep converted values, and new rows are completed
 * with a default mark-up, wine-list flag and computed sale price. Afterwards canSet and setAction
 * let the user change actions, and counts and stockChange read the final actions.
 */
#include "ImportPlan.h"

#include "CardValues.h"
#include "CsvFormat.h"
#include "CsvTable.h"
#include "MoneyRounding.h"

namespace {
// Indices of the card columns this file reads, looked up by their stored names in
// CsvFormat::cards().
struct Columns
{
    int code, description, vintage, producer, quantity, buy, markup, sell, wineList;
    Columns()
    {
        const TableDef& t = CsvFormat::cards();
        code = t.indexOf(QStringLiteral("Codice"));
        description = t.indexOf(QStringLiteral("Descrizione"));
        vintage = t.indexOf(QStringLiteral("Anno"));
        producer = t.indexOf(QStringLiteral("Produttore"));
        quantity = t.indexOf(QStringLiteral("Quantita"));
        buy = t.indexOf(QStringLiteral("Prezzo_Acq"));
        markup = t.indexOf(QStringLiteral("Ricarico"));
        sell = t.indexOf(QStringLiteral("Prezzo_Ven"));
        wineList = t.indexOf(QStringLiteral("Incarta"));
    }
};
// Built on the first call and shared by every later one, so the name lookups run once.
const Columns& col()
{
    static const Columns c;
    return c;
}
} // namespace

QString ImportPlan::actionKey(Action action)
{
    switch (action) {
    case Action::New:
        return QStringLiteral("[CSV_AZIONE_NUOVA]");
    case Action::Update:
        return QStringLiteral("[CSV_AZIONE_AGGIORNA]");
    case Action::Unchanged:
        return QStringLiteral("[CSV_AZIONE_INVARIATA]");
    case Action::Skip:
        return QStringLiteral("[CSV_AZIONE_SALTA]");
    case Action::Error:
        return QStringLiteral("[CSV_AZIONE_ERRORE]");
    }
    return {};
}

// Fills in what a new card needs and the file left empty. Example: buy 4.50, no mark-up in the
// file, a configured mark-up of 2.0, no sale price: mark-up becomes 2.0 and sell becomes
// roundToCents(9.0) = 9.00.
void ImportPlan::completeNew(Row& row) const
{
    const Columns& c = col();
    // Null means the file did not give the column or gave an empty cell; the configured mark-up
    // (1.0 unless setDefaultMarkup was called) takes its place.
    if (row.values[c.markup].isNull())
        row.values[c.markup] = m_markup;
    if (row.values[c.wineList].isNull())
        row.values[c.wineList] = 0;
    // When the format carries no stock the quantity is left null.
    if (!m_holdsStock)
        row.values[c.quantity] = QVariant();
    // The mark-up rule, as a load applies it: a wine with a purchase price and no sale price.
    const double buy = row.values[c.buy].toDouble();
    // A null sale price also reads as 0.0 here, so an empty cell and a zero both trigger the rule.
    if (row.values[c.sell].toDouble() == 0.0 && buy != 0.0)
        row.values[c.sell] = roundToCents(buy * row.values[c.markup].toDouble());
}

// The plan keeps a pointer to cards, which value and stockChange read later, so cards must outlive
// the plan's use.
bool ImportPlan::build(const CsvTable& table, const CsvFormat& format, const CardMatcher& cards,
                       CardMatcher::By by, const Progress& progress)
{
    const TableDef& t = CsvFormat::cards();
    const Columns& c = col();
    const int n = int(t.fields.size());
    m_cards = &cards;
    m_holdsStock = format.holdsStock();
    m_given = format.given();
    // Without stock the quantity is treated as not given: it is never compared, stored or counted
    // as changed.
    if (!m_holdsStock)
        m_given[c.quantity] = false;
    m_rows.clear();
    m_rows.reserve(table.rowCount());
    // Indexed by card position; -1 means no earlier row took the card, so a second row matching it
    // can be flagged.
    QVector<int> taken(cards.cardCount(), -1); // card -> line of the row that matched it first
    QHash<QString, int> newKeys; // wine of a new row -> its line
    QVector<QString> texts;
    QVector<QStringView> views;
    QStringList cells;
    QVariant scratch;
    const int total = table.rowCount();
    for (int r = 0; r < total; ++r) {
        // Progress is asked every 4096 rows, starting at row 0; stopping returns false with m_rows
        // only partly built.
        if (progress && (r & 4095) == 0 && !progress(r, total))
            return false;
        Row row;
        row.line = table.lines.value(r);
        // Slow path: views then point into texts, which lives outside the loop so the views stay
        // valid until the next row converts.
        if (!format.convertViews(table, r, views)) {
            table.rowInto(r, cells);
            format.convert(cells, texts);
            views.resize(texts.size());
            for (int k = 0; k < n; ++k)
                views[k] = texts[k];
        }
        const QStringView code = views[c.code];
        const QStringView description = views[c.description];
        const QStringView vintage = views[c.vintage];
        const QStringView producer = views[c.producer];
        // A row that only repeats its card is the common case of a file brought back: every cell
        // equal to the card's is also readable, so it needs no other check and keeps no values.
        const int matched = cards.match(by, code, description, vintage, producer);
        // The shortcut needs the sale price given, because without it the mark-up rule below may
        // compute a price and turn the row into an Update; a card already taken goes the long way
        // so the duplicate is reported.
        if (matched >= 0 && m_given[c.sell] && taken[matched] < 0) {
            bool same = true;
            // Column 0 is never compared or stored here, as in every loop of the plan.
            for (int k = 1; same && k < n; ++k)
                same = !m_given[k] || cards.sameCell(matched, k, t.fields[k], views[k]);
            if (same) {
                row.card = matched;
                taken[matched] = row.line;
                // values stays empty, so value() reads this row's cells from its card.
                row.computed = row.action = Action::Unchanged;
                row.reasonKey = QStringLiteral("[CSV_MOTIVO_UGUALE]");
                row.reasonArg = QString::number(cards.cardId(matched));
                m_rows.append(std::move(row));
                continue;
            }
        }
        // Text cells are only checked for length; empty number and date cells are allowed; other
        // kinds must convert through fromText.
        for (int k = 1; k < n; ++k) {
            if (!m_given[k])
                continue;
            const FieldDef& field = t.fields[k];
            QString problem;
            const bool empty = field.kind != FieldKind::Text && views[k].trimmed().isEmpty();
            double number = 0;
            QDate day;
            QTime time;
            if (field.kind == FieldKind::Text) {
                if (views[k].size() > field.length)
                    row.problems.append({k, QStringLiteral("[CSV_CELLA_LUNGA]")});
            } else if (field.kind == FieldKind::Float) {
                if (!empty && !CardValues::parseNumber(views[k], number))
                    row.problems.append({k, QStringLiteral("[CSV_CELLA_NUMERO]")});
            } else if (field.kind == FieldKind::DateTime) {
                if (!empty && !CardValues::parseDate(views[k], day, time))
                    row.problems.append({k, QStringLiteral("[CSV_CELLA_DATA]")});
            } else if (!CardValues::fromText(field, views[k], scratch, problem)) {
                row.problems.append({k, problem});
            }
        }
        // A row with bad cells is tied to no card, so it falls into the first error branch below.
        row.card = row.problems.isEmpty() ? matched : CardMatcher::NoCard;
        row.values.resize(n);
        for (int k = 1; k < n; ++k) {
            QString problem;
            if (m_given[k])
                CardValues::fromText(t.fields[k], views[k], row.values[k], problem);
        }
        // An empty quantity counts as zero. Example: a card holds 12 bottles and the cell is
        // empty: the value becomes 0.0 and stockChange gives -12.
        if (m_given[c.quantity] && row.values[c.quantity].isNull())
            row.values[c.quantity] = 0.0;
        if (!row.problems.isEmpty()) {
            row.computed = Action::Error;
            row.reasonKey = QStringLiteral("[CSV_MOTIVO_CELLE]");
            QStringList names;
            for (const CellProblem& p : row.problems)
                names << t.fields[p.column].name;
            row.reasonArg = names.join(QStringLiteral(", "));
        } else if (row.card == CardMatcher::SeveralCards) {
            row.computed = Action::Error;
            row.reasonKey = QStringLiteral("[CSV_MOTIVO_AMBIGUO]");
        } else if (row.card >= 0) {
            // Second row for a card already taken: an error whose argument is the line of the
            // first row.
            if (taken[row.card] >= 0) {
                row.computed = Action::Error;
                row.reasonKey = QStringLiteral("[CSV_MOTIVO_DOPPIO]");
                row.reasonArg = QString::number(taken[row.card]);
            } else {
                taken[row.card] = row.line;
                auto stored = [&](int k) { return cards.value(row.card, k); };
                row.changed.resize(n);
                bool any = false;
                for (int k = 1; k < n; ++k)
                    if (m_given[k] && !cards.same(row.card, k, t.fields[k], row.values[k]))
                        row.changed[k] = any = true;
                // The mark-up rule for a card that has no sale price, when the file gives none either.
                const double buy = m_given[c.buy] ? row.values[c.buy].toDouble() : stored(c.buy).toDouble();
                if (!m_given[c.sell] && stored(c.sell).toDouble() == 0.0 && buy != 0.0) {
                    const double markup =
                        m_given[c.markup] ? row.values[c.markup].toDouble() : stored(c.markup).toDouble();
                    row.values[c.sell] = roundToCents(buy * markup);
                    row.changed[c.sell] = any = true;
                }
                row.computed = any ? Action::Update : Action::Unchanged;
                row.reasonKey =
                    any ? QStringLiteral("[CSV_MOTIVO_AGGIORNA]") : QStringLiteral("[CSV_MOTIVO_UGUALE]");
                if (any) {
                    QStringList names;
                    for (int k = 1; k < n; ++k)
                        if (row.changed[k])
                            names << t.fields[k].name;
                    row.reasonArg = names.join(QStringLiteral(", "));
                } else {
                    row.reasonArg = QString::number(cards.cardId(row.card));
                }
            }
        } else if (description.trimmed().isEmpty()) {
            row.computed = Action::Error;
            row.reasonKey = QStringLiteral("[CSV_MOTIVO_DESCRIZIONE]");
        } else {
            // Key of a new wine: folded code, a separator character, then the matcher's key; a
            // second new row with the same key is an error pointing at the first one's line.
            const QString wine = CardMatcher::fold(code) + QLatin1Char('\x1e') +
                                 CardMatcher::key(description, vintage, producer);
            const auto seen = newKeys.constFind(wine);
            if (seen != newKeys.constEnd()) {
                row.computed = Action::Error;
                row.reasonKey = QStringLiteral("[CSV_MOTIVO_DOPPIO]");
                row.reasonArg = QString::number(seen.value());
            } else {
                newKeys.insert(wine, row.line);
                row.computed = Action::New;
                row.reasonKey = m_holdsStock ? QStringLiteral("[CSV_MOTIVO_NUOVA]")
                                             : QStringLiteral("[CSV_MOTIVO_SENZA_BOTTIGLIE]");
                completeNew(row);
            }
        }
        row.action = row.computed;
        m_rows.append(std::move(row));
    }
    if (progress)
        progress(total, total);
    return true;
}

// Allowed: the computed action, Skip, or New for a row that matched a card. An Error row may only
// stay Error or become Skip.
bool ImportPlan::canSet(int r, Action action) const
{
    if (r < 0 || r >= m_rows.size())
        return false;
    const Row& row = m_rows[r];
    return action == row.computed || action == Action::Skip ||
           (action == Action::New && (row.computed == Action::Update || row.computed == Action::Unchanged));
}

// Rows without values fall back to their card, and only for columns the file gives, so the preview
// never shows card data the file did not carry.
QVariant ImportPlan::value(int r, int column) const
{
    const Row& row = m_rows.at(r);
    if (!row.values.isEmpty())
        return row.values.value(column);
    return row.card >= 0 && m_given.value(column) ? m_cards->value(row.card, column) : QVariant();
}

// Rejected changes leave the row untouched and return false.
bool ImportPlan::setAction(int r, Action action)
{
    if (!canSet(r, action))
        return false;
    Row& row = m_rows[r];
    // A repeat row gets the card's values copied in, so completeNew and the applier have values to
    // work on.
    if (row.values.isEmpty()) {
        // A second card for a wine the file only repeated: the values the file gave, which are its card's.
        const int n = int(m_given.size());
        QVector<QVariant> values(n);
        for (int k = 1; k < n; ++k)
            values[k] = value(r, k);
        const int q = col().quantity;
        // Same rule as build: a given but empty quantity becomes zero.
        if (m_given[q] && values[q].isNull())
            values[q] = 0.0;
        row.values = std::move(values);
    }
    row.action = action;
    // Rows computed as New were completed by build already.
    if (action == Action::New && row.computed != Action::New)
        completeNew(row);
    return true;
}

ImportPlan::Counts ImportPlan::counts() const
{
    Counts k;
    for (const Row& row : m_rows) {
        switch (row.action) {
        case Action::New:
            ++k.added;
            break;
        case Action::Update:
            ++k.updated;
            break;
        case Action::Unchanged:
            ++k.unchanged;
            break;
        case Action::Skip:
            ++k.skipped;
            break;
        case Action::Error:
            ++k.errors;
            break;
        }
    }
    return k;
}

// Only New rows and Updates that give a quantity move stock. Example: card 12, file 20 gives +8;
// every other action gives 0.
double ImportPlan::stockChange(const Row& row) const
{
    if (!m_holdsStock)
        return 0.0;
    const int q = col().quantity;
    if (row.action == Action::New)
        return row.values[q].toDouble();
    if (row.action == Action::Update && m_given[q] && row.card >= 0)
        return row.values[q].toDouble() - m_cards->value(row.card, q).toDouble();
    return 0.0;
}
