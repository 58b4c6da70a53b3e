#pragma once

#include "CellarRules.h"
#include "Clock.h"
#include "FilterInputs.h"
#include "ValueList.h"

#include "DataSet.h"
#include "Database.h"

#include <QObject>
#include <array>
#include <functional>
#include <memory>

class Messenger;

// The cellar program's data: the connection, one data set per table with the rules attached,
// the filter mode, and the seven value lists. The main window owns one; every window binds to it.
class CellarData : public QObject
{
    Q_OBJECT
public:
    enum ListId { Gruppo, Zona, Produttore, Fornitore, Tipologia, Capacita, Regione, ListCount };

    explicit CellarData(QObject* parent = nullptr);
    ~CellarData() override;

    // Seams; without them messages are not shown (questions answer No), texts are not translated
    // and the clock is the system's.
    void setMessenger(Messenger* messenger) { m_messenger = messenger; }
    Messenger* messenger() const { return m_messenger; }
    void setTranslator(std::function<QString(const QString&)> traduci) { m_traduci = std::move(traduci); }
    QString traduci(const QString& text) const { return m_traduci ? m_traduci(text) : text; }
    void setClock(const Clock* clock) { m_clock = clock ? clock : &Clock::system(); }
    const Clock& clock() const { return *m_clock; }

    Database& DB() { return m_db; }
    DataSet& intestazione() { return *m_intestazione; }
    DataSet& Schede() { return *m_schede; }
    DataSet& giornale() { return *m_giornale; }
    DataSet& stampe() { return *m_stampe; }
    DataSet& indici() { return *m_indici; }
    DataSet& Liste() { return *m_liste; }
    CellarRules& rules() { return m_rules; }

    // ' ' (no search), 'S' card window, 'M' movement window, 'P' card print.
    QChar filterMode() const { return m_filterMode; }
    void setFilterMode(QChar mode) { m_filterMode = mode; }
    FilterInputs& inputs() { return m_inputs; }

    ValueList& valueList(ListId id) { return *m_lists[id]; }
    // Refills the seven lists from the card table, in list order.
    void refillValueLists();

    // Opens the file (never creating it) and the tables the program keeps open.
    void connectTo(const QString& databasePath);
    // The cellar on a PostgreSQL server (a libpq connection text); other workstations' commits reach
    // the open sets as the server tells them.
    void connectToServer(const QString& connection);
    void openTables();
    void disconnect();

    // Looks at once whether other writers changed the cellar, for every set that follows them.
    void checkForChanges();
    // How often the sets look for other writers' changes while the program waits.
    static constexpr int watchIntervalMs = 100;
    // While a print or an export reads the sets row by row and the windows stay responsive, the sets
    // keep the rows they hold: other writers' changes are taken in when the work is over.
    void holdChanges(bool hold);

    static QString defaultCardOrder() { return QStringLiteral("[Descrizione] ASC"); }
    // Journal rows held at a time.
    static constexpr int journalPageSize = 2000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<DataSet*, 4> watchedSets() const;
    bool keepMine(DataSet& set, const QStringList& fields) const;

    Database m_db;
    std::unique_ptr<DataSet> m_intestazione;
    std::unique_ptr<DataSet> m_schede;
    std::unique_ptr<DataSet> m_giornale;
    std::unique_ptr<DataSet> m_stampe;
    std::unique_ptr<DataSet> m_indici;
    std::unique_ptr<DataSet> m_liste;
    CellarRules m_rules;
    QChar m_filterMode = QLatin1Char(' ');
    FilterInputs m_inputs;
    int m_holds = 0;
    std::array<ValueList*, ListCount> m_lists{};
    Messenger* m_messenger = nullptr;
    const Clock* m_clock = &Clock::system();
    std::function<QString(const QString&)> m_traduci;
};
