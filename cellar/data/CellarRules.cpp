#include "CellarRules.h"

#include "CardTag.h"
#include "CellarData.h"
#include "Messenger.h"

#include "CellarSchema.h"
#include "DataSet.h"
#include "DataSetError.h"
#include "Database.h"

#include <QSqlQuery>
#include <cstring>

namespace {

const char* const searchedColumns[] = {
    "Codice",  "Descrizione", "Composizione", "Anno",     "Gradi",        "Produttore",   "Fornitore", "Zona",
    "Regione", "Gruppo",      "Tipologia",    "Capacita", "Collocazione", "Degustazione", "Note",
};

// Value lists are filled from a statement built from a table and a column name; only names of the
// cellar's own columns may reach it.
QString checkedName(const QString& table, const QString& column, QString* tableName)
{
    const TableDef& t = CellarSchema::table(table);
    const int c = t.isNull() ? -1 : t.indexOf(column);
    if (c < 0)
        throw DataSetError(QStringLiteral("Unknown column '%1' of table '%2'").arg(column, table));
    *tableName = t.name;
    return t.fields[c].name;
}

bool contains(const QByteArray& haystack, const QByteArray& needle)
{
    if (needle.isEmpty())
        return true;
    return memmem(haystack.constData(), size_t(haystack.size()), needle.constData(), size_t(needle.size())) !=
           nullptr;
}

// A stored date as a day number and the time in milliseconds, without the time zone rules.
bool dayAndTime(const QString& iso, qint64* day, int* msecs)
{
    QDate date;
    QTime time;
    if (!Record::splitDateTime(iso, &date, &time))
        return false;
    *day = date.toJulianDay();
    *msecs = time.msecsSinceStartOfDay();
    return true;
}

QString read(const std::function<QString()>& f)
{
    return f ? f() : QString();
}

} // namespace

CellarRules::CellarRules(CellarData& data) : m_data(data) {}

void CellarRules::SchedeNewRecord(DataSet& schede)
{
    DataSet& config = m_data.intestazione();
    if (!config.isOpen())
        config.open();
    schede.setValue(QStringLiteral("Ricarico"), config.value(QStringLiteral("Ricarico")));
}

void CellarRules::SchedeCalcFields(Record& card) const
{
    const CardColumns& c = columnsOf(card);
    const QVariant limit = card.value(c.scadenza);
    qint64 pronto = 9999;
    qint64 limitDay = 0;
    int limitMs = 0;
    if (!limit.isNull() && dayAndTime(limit.toString(), &limitDay, &limitMs)) {
        // Day arithmetic on the wall clock, as day numbers with the time as a fraction: a change of
        // summer time must not move a limit date by a day.
        const QDateTime now = m_data.clock().now();
        const double days = double(limitDay - now.date().toJulianDay()) +
                            (double(limitMs) - double(now.time().msecsSinceStartOfDay())) / 86400000.0;
        pronto = qint64(days);
    }
    card.setRaw(c.pronto, pronto);
    card.setRaw(c.valore, card.value(c.quantita).toDouble() * card.value(c.prezzoAcq).toDouble());
}

const CellarRules::CardColumns& CellarRules::columnsOf(const Record& card) const
{
    if (m_columns.fields != &card.fields()) {
        const FieldList& f = card.fields();
        m_columns.fields = &f;
        m_columns.scadenza = f.require(QStringLiteral("Scadenza"));
        m_columns.quantita = f.require(QStringLiteral("Quantita"));
        m_columns.prezzoAcq = f.require(QStringLiteral("Prezzo_Acq"));
        m_columns.pronto = f.require(QStringLiteral("Pronto"));
        m_columns.valore = f.require(QStringLiteral("Valore"));
        m_columns.searched.clear();
        for (const char* column : searchedColumns)
            m_columns.searched << f.require(QLatin1String(column));
    }
    return m_columns;
}

QByteArray CellarRules::foldAsciiUpper(const QString& text)
{
    QByteArray b = text.toUtf8();
    for (char& c : b)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return b;
}

QByteArray CellarRules::searchKey(const Record& card) const
{
    QString joined;
    joined.reserve(256);
    for (int i : columnsOf(card).searched)
        joined += card.value(i).toString();
    return foldAsciiUpper(joined);
}

void CellarRules::SchedeAfterPost(DataSet& schede)
{
    static const char* const columns[CellarData::ListCount] = {
        "Gruppo", "Zona", "Produttore", "Fornitore", "Tipologia", "Capacita", "Regione"};
    for (int i = 0; i < CellarData::ListCount; ++i)
        aggiungi_a_lista(schede.asString(QLatin1String(columns[i])),
                         m_data.valueList(static_cast<CellarData::ListId>(i)));
}

bool CellarRules::SchedeBeforeDelete(DataSet& schede)
{
    Messenger* msg = m_data.messenger();
    if (schede.asFloat(QStringLiteral("Quantita")) != 0.0) {
        if (msg)
            msg->warning(m_data.traduci(QStringLiteral("   [CANCELLAZIONE_RIF]   ")));
        return false;
    }
    return msg && msg->question(m_data.traduci(QStringLiteral("   [CONFERMA_CANCELLA]    ")));
}

bool CellarRules::SchedeDeleteRow(DataSet&, qint64 id)
{
    // The stock as a number, as the card shows it: an empty or unreadable one is none.
    Database& db = m_data.DB();
    QSqlQuery deletion = db.exec(QStringLiteral("DELETE FROM \"Schede\" WHERE \"ID\" = ? AND "
                                                "CAST(COALESCE(\"Quantita\", 0) AS REAL) = 0"),
                                 {id});
    if (deletion.numRowsAffected() == 1)
        return true;
    deletion.finish();
    QSqlQuery card = db.exec(QStringLiteral("SELECT 1 FROM \"Schede\" WHERE \"ID\" = ?"), {id});
    Messenger* msg = m_data.messenger();
    if (card.next() && msg)
        msg->warning(m_data.traduci(QStringLiteral("   [CANCELLAZIONE_RIF]   ")));
    return false;
}

void CellarRules::SchedeFilterRecord(const Record& card, bool& accept)
{
    accept = true;
    const QChar mode = m_data.filterMode();
    FilterInputs& in = m_data.inputs();
    if (mode == QLatin1Char('S') && in.quick && !in.quick(card)) {
        accept = false;
        return;
    }
    if (mode == QLatin1Char('S') || mode == QLatin1Char('M')) {
        const QString text = read(mode == QLatin1Char('S') ? in.ricerca : in.ckdescrizione);
        if (text.isEmpty())
            return;
        // A scanned tag of our own labels chooses its card alone.
        if (text != m_lastTagText) {
            m_lastTagText = text;
            m_lastTag = CardTag::parse(text);
        }
        if (m_lastTag) {
            accept = card.asInteger(QStringLiteral("ID")) == *m_lastTag;
            return;
        }
        // The search text is read for every card; folding it again only when it changed keeps the
        // pass over many cards cheap.
        if (text != m_lastNeedleText) {
            m_lastNeedleText = text;
            m_lastNeedle = foldAsciiUpper(text);
        }
        accept = contains(card.prepared().isNull() ? searchKey(card) : card.prepared(), m_lastNeedle);
        return;
    }
    if (mode == QLatin1Char('P')) {
        const struct
        {
            const std::function<QString()>& control;
            const char* column;
        } conditions[] = {
            {in.selGruppo, "Gruppo"},
            {in.selfornitore, "Fornitore"},
            {in.selproduttore, "Produttore"},
            {in.seltipologia, "Tipologia"},
        };
        for (const auto& c : conditions) {
            const QString wanted = read(c.control);
            if (!wanted.isEmpty() && card.asString(QLatin1String(c.column)) != wanted) {
                accept = false;
                return;
            }
        }
        if (in.incarta && in.incarta() && !card.asBool(QStringLiteral("Incarta")))
            accept = false;
        else if (in.convuoti && !in.convuoti() && card.asFloat(QStringLiteral("Quantita")) <= 0.0)
            accept = false;
    }
}

QStringList CellarRules::searchedColumnNames()
{
    QStringList names;
    for (const char* column : searchedColumns)
        names << QLatin1String(column);
    return names;
}

bool CellarRules::SchedeFilterRows(DataSet& schede, QVector<char>& pass)
{
    const QChar mode = m_data.filterMode();
    const bool searching = mode == QLatin1Char('S') || mode == QLatin1Char('M');
    const QByteArray previous = m_lastPassNeedle;
    m_lastPassNeedle.clear();
    // A quick filter looks at each card's values: the cards go one by one.
    if (mode == QLatin1Char('S') && m_data.inputs().quick)
        return false;
    if (mode == QLatin1Char('P')) {
        // A print with nothing chosen takes every card: decided once rather than card by card, a large
        // cellar's print starts without a look at each card first.
        FilterInputs& in = m_data.inputs();
        for (const std::function<QString()>* control :
             {&in.selGruppo, &in.selfornitore, &in.selproduttore, &in.seltipologia})
            if (!read(*control).isEmpty())
                return false;
        if ((in.incarta && in.incarta()) || (in.convuoti && !in.convuoti()))
            return false;
        pass.fill(1);
        return true;
    }
    if (!searching) {
        pass.fill(1);
        return true;
    }
    FilterInputs& in = m_data.inputs();
    const QString text = read(mode == QLatin1Char('S') ? in.ricerca : in.ckdescrizione);
    if (text.isEmpty()) {
        pass.fill(1);
        return true;
    }
    const QByteArray needle = foldAsciiUpper(text);
    if (!schede.hasSearchBlock() || needle.contains('\0') || CardTag::parse(text))
        return false;
    // Every card that holds the new text held the previous one, which it extends: only the previous
    // hits need looking at again, as long as the set was not read again since.
    const bool narrowing =
        !previous.isEmpty() && m_lastPassGeneration == schede.readGeneration() && needle.contains(previous);
    schede.searchHeldRows(needle, pass, narrowing);
    m_lastPassNeedle = needle;
    m_lastPassGeneration = schede.readGeneration();
    return true;
}

void CellarRules::giornaleFilterRecord(const Record& row, bool& accept) const
{
    accept = true;
    const FilterInputs& in = m_data.inputs();
    const QDate from = in.dadata ? in.dadata() : QDate();
    const QDate to = in.adata ? in.adata() : QDate();
    if (!from.isValid() && !to.isValid())
        return;
    // Whole days, never the time zone: a day whose midnight the zone skips is still that day, and a
    // row that carries a time of day (converted cellars keep them) belongs to its day, the last one
    // included. An empty journal date reads as day zero: before any bound.
    qint64 day = 0;
    int msecs = 0;
    const bool dated = dayAndTime(row.asString(QStringLiteral("Data")), &day, &msecs);
    if (from.isValid() && (!dated || day < from.toJulianDay()))
        accept = false;
    else if (to.isValid() && dated && day > to.toJulianDay())
        accept = false;
}

void CellarRules::popola_lista(const QString& table, const QString& column, ValueList& list)
{
    QString tableName;
    const QString columnName = checkedName(table, column, &tableName);
    DataSet& liste = m_data.Liste();
    liste.close();
    if (m_data.DB().isServer())
        // The file engine's NOCASE spelt out: A to Z folded, then bytes, the missing value first.
        liste.setStatement(QStringLiteral("SELECT min(\"%1\") FROM \"%2\" GROUP BY lower(\"%1\" COLLATE \"C\") "
                                          "ORDER BY lower(\"%1\" COLLATE \"C\") COLLATE \"C\" NULLS FIRST")
                               .arg(columnName, tableName));
    else
        liste.setStatement(
            QStringLiteral("SELECT DISTINCT [%1] FROM [%2] ORDER BY [%1]").arg(columnName, tableName));
    liste.open();
    QStringList items;
    for (int i = 0; i < liste.recordCount(); ++i) {
        const QString item = liste.rowAt(i).value(0).toString();
        // Older files hold empty texts beside missing ones; the engine orders them side by side, and
        // the list takes them as the one empty value they are.
        if (item.isEmpty() && !items.isEmpty() && items.last().isEmpty())
            continue;
        items << item;
    }
    list.replaceItems(items);
    liste.close();
}

void CellarRules::aggiungi_a_lista(const QString& text, ValueList& list)
{
    list.add(text);
}
