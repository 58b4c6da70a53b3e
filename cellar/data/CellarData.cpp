/*
 * Builds the cellar program's data: one data set per table over one shared database connection,
 * with the card and journal hooks forwarded to the rules object and edit conflicts put to the user
 * as a question. Other writers' changes come in three ways: a timed watch on four sets, each
 * widget window activation seen through an application-wide event filter, and server notices.
 * holdChanges counts nested holds and pauses these checks until the last hold is released. Both
 * connect calls close everything first, so openTables must follow a connect.
 */
#include "CellarData.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Messenger.h"
#include "PgNotices.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

// m_rules is built from *this before the body runs; its constructor only stores the reference, so
// nothing it reaches may be used until the sets below exist.
CellarData::CellarData(QObject* parent) : QObject(parent), m_rules(*this)
{
    m_intestazione = std::make_unique<DataSet>(m_db, CellarSchema::table(QStringLiteral("Configurazione")));
    m_schede = std::make_unique<DataSet>(m_db, CellarSchema::table(QStringLiteral("Schede")));
    m_giornale = std::make_unique<DataSet>(m_db, CellarSchema::table(QStringLiteral("Giornale")));
    m_stampe = std::make_unique<DataSet>(m_db, CellarSchema::table(QStringLiteral("Stampe")));
    m_indici = std::make_unique<DataSet>(m_db, CellarSchema::table(QStringLiteral("Indici")));
    // The list set has an empty table definition; popola_lista gives it a statement of its own
    // each time it fills a list.
    m_liste = std::make_unique<DataSet>(m_db, TableDef());

    // Pronto and Valore are not stored; SchedeCalcFields fills them on each card read, e.g. 6
    // bottles at 12.50 give a Valore of 75.00.
    m_schede->addCalculatedField(QStringLiteral("Pronto"), FieldKind::Integer);
    m_schede->addCalculatedField(QStringLiteral("Valore"), FieldKind::Float, QStringLiteral("0.00;;#"));
    m_schede->setSortTerms({defaultCardOrder()});
    m_stampe->setSortTerms({QStringLiteral("[Ordine] ASC")});
    m_indici->setSortTerms({QStringLiteral("[ID] ASC")});

    m_schede->onNewRecord = [this](DataSet& s) { m_rules.SchedeNewRecord(s); };
    m_schede->onCalcFields = [this](Record& r) { m_rules.SchedeCalcFields(r); };
    m_schede->afterPost = [this](DataSet& s) { m_rules.SchedeAfterPost(s); };
    m_schede->beforeDelete = [this](DataSet& s) { return m_rules.SchedeBeforeDelete(s); };
    m_schede->onDeleteRow = [this](DataSet& s, qint64 id) { return m_rules.SchedeDeleteRow(s, id); };
    m_schede->onFilterRecord = [this](const Record& r) {
        bool accept = true;
        m_rules.SchedeFilterRecord(r, accept);
        return accept;
    };
    // A false return from the rows hook leaves the filtering to onFilterRecord, card by card.
    m_schede->onFilterRows = [this](DataSet& s, QVector<char>& pass) {
        return m_rules.SchedeFilterRows(s, pass);
    };
    m_schede->setSearchColumns(CellarRules::searchedColumnNames());
    // The journal grows with the cellar's history: it is read a window at a time.
    m_giornale->setPageSize(journalPageSize);
    m_giornale->onFilterRecord = [this](const Record& r) {
        bool accept = true;
        m_rules.giornaleFilterRecord(r, accept);
        return accept;
    };

    // Another writer's change of the same fields as the user's edit: the user chooses.
    for (DataSet* set : {m_schede.get(), m_stampe.get(), m_intestazione.get()})
        set->onConflict = [this](DataSet& s, const QStringList& fields) { return keepMine(s, fields); };
    // Other writers' changes show while the program waits, and whenever one of its windows comes up.
    for (DataSet* set : watchedSets())
        set->setWatchInterval(watchIntervalMs);
    // Without an application object no activation is seen, and only the timed watch and server
    // notices bring changes in.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);

    // The names follow ListId order, so m_lists[Gruppo] reads "gruppo"; SchedeAfterPost indexes
    // the lists in the same order.
    const char* const columns[ListCount] = {"gruppo",    "zona",     "produttore", "fornitore",
                                            "tipologia", "capacita", "regione"};
    for (int i = 0; i < ListCount; ++i)
        m_lists[i] = new ValueList(QStringLiteral("schede"), QLatin1String(columns[i]), this);
}

CellarData::~CellarData()
{
    // The sets and the database are closed while every member still exists.
    disconnect();
}

std::array<DataSet*, 4> CellarData::watchedSets() const
{
    return {m_schede.get(), m_giornale.get(), m_stampe.get(), m_intestazione.get()};
}

void CellarData::holdChanges(bool hold)
{
    // Holds nest: two holds and then one release leave m_holds at 1, and an extra release stays at
    // 0 rather than going negative.
    m_holds = std::max(0, m_holds + (hold ? 1 : -1));
    for (DataSet* set : watchedSets())
        set->setWatchInterval(m_holds > 0 ? 0 : watchIntervalMs);
    // Releasing the last hold catches up at once on the changes made while the sets were held.
    if (m_holds == 0)
        checkForChanges();
}

void CellarData::checkForChanges()
{
    if (m_holds > 0)
        return;
    for (DataSet* set : watchedSets()) {
        // A reading that fails now (the file held by a writer) is tried again at the next check.
        try {
            set->checkForChanges();
        } catch (const DataSetError&) {
        }
    }
}

bool CellarData::eventFilter(QObject* watched, QEvent* event)
{
    // Only widget activations trigger a check; every event is still passed on unchanged.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType())
        checkForChanges();
    return QObject::eventFilter(watched, event);
}

bool CellarData::keepMine(DataSet& set, const QStringList& fields) const
{
    // With no messenger the answer is No, so the user's edit is not kept.
    if (!m_messenger)
        return false;
    QStringList shown;
    for (const QString& name : fields) {
        const int at = set.tableDef().indexOf(name);
        // A field that is missing from the definition, or has no caption key, is shown by its own
        // name.
        const QString key = at >= 0 ? set.tableDef().fields[at].captionKey : QString();
        shown << (key.isEmpty() ? name : traduci(key));
    }
    return m_messenger->question(traduci(QStringLiteral("[CONFLITTO_MODIFICA]")).arg(shown.join(QStringLiteral(", "))));
}

void CellarData::refillValueLists()
{
    for (ValueList* list : m_lists)
        m_rules.popola_lista(list->table(), list->column(), *list);
    // A new cellar's group, type and bottle-size lists offer starting values in the user's language,
    // until the cards hold values of their own; nothing is stored by offering them.
    const struct
    {
        ListId list;
        const char* key;
    } starting[] = {{Gruppo, "[LISTA_GRUPPI_INIZIALI]"},
                    {Tipologia, "[LISTA_TIPOLOGIE_INIZIALI]"},
                    {Capacita, "[LISTA_CONTENITORI_INIZIALI]"}};
    for (const auto& s : starting) {
        ValueList& list = *m_lists[s.list];
        const QStringList items = list.items();
        // A list of blank entries only counts as empty; e.g. items {"", " "} get the offered
        // values appended after them.
        if (std::any_of(items.begin(), items.end(), [](const QString& i) { return !i.trimmed().isEmpty(); }))
            continue;
        const QString key = QLatin1String(s.key);
        const QString offered = traduci(key);
        // A translator that returns the key unchanged has no text for it, so nothing is offered.
        if (offered.trimmed().isEmpty() || offered.trimmed() == key)
            continue;
        QStringList values = items;
        for (const QString& v : offered.split(QLatin1Char('|')))
            if (!v.trimmed().isEmpty())
                values << v.trimmed();
        list.replaceItems(values);
    }
}

void CellarData::connectTo(const QString& databasePath)
{
    disconnect();
    // The empty server text selects the file, dropping any server chosen by an earlier
    // connectToServer.
    m_db.setServer(QString());
    m_db.setFileName(databasePath);
    m_db.open();
}

void CellarData::connectToServer(const QString& connection)
{
    disconnect();
    m_db.setServer(connection);
    m_db.open();
    // Only a server connection has notices; each one runs a check, which a hold still stops.
    if (PgNotices* notices = m_db.notices())
        connect(notices, &PgNotices::changed, this, &CellarData::checkForChanges);
}

void CellarData::openTables()
{
    // The print, index and list sets are left closed here.
    m_intestazione->open();
    m_schede->open();
    m_giornale->open();
}

void CellarData::disconnect()
{
    for (DataSet* set : {m_intestazione.get(), m_schede.get(), m_giornale.get(), m_stampe.get(),
                         m_indici.get(), m_liste.get()})
        if (set)
            set->close();
    // The sets are closed before the database they read from.
    m_db.close();
}
