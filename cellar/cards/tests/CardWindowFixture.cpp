/*
 * Gives each card-window test a fresh cellar. The fixture makes a temporary folder the current
 * folder, creates the database there with five known cards, and connects a CellarData with a fake
 * messenger. It then builds the window over that data with a recording desktop. tearDown undoes
 * this in the reverse order. sqlCodes and setCodes return card codes as SQL orders them and as the
 * card table holds them, so tests can compare the two.
 */
#include "CardWindowFixture.h"

#include "CellarSchema.h"
#include "Database.h"

#include <QDir>
#include <QSqlQuery>
#include <QTest>

namespace {

// One card's fields as inserted; fields not listed take the schema's defaults, except Anno, which
// the insert sets for every card.
struct Card
{
    const char* codice;
    const char* descrizione;
    const char* produttore;
    const char* fornitore;
    double quantita;
};

// The cards differ in ways the tests rely on. Descriptions and producers vary in letter case
// ("amarone", "conterno"). B1 and D1 share the supplier "Enoteca Sud" and are the only ones with
// bottles. E1 has empty producer and supplier.
const Card kCards[] = {
    {"B1", "Barolo Riserva", "Conterno", "Enoteca Sud", 6},
    {"A1", "amarone", "Bertani", "Enoteca Nord", 0},
    {"C1", "Chianti", "conterno", "Vini & C.", 0},
    {"D1", "Dolcetto", "Altare", "Enoteca Sud", 2},
    {"E1", "Erbaluce", "", "", 0},
};

} // namespace

void CardWindowFixture::setUp()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    // The window takes the current folder as its working folder, so "archivi" and "form.ini" land
    // in the temporary folder.
    QDir::setCurrent(m_dir->path());
    const QString path = m_dir->filePath(CellarSchema::fileName());
    CellarSchema::createDatabase(path);
    {
        Database db;
        db.setFileName(path);
        db.open();
        // A mark-up of 1.5 is the configured default that new cards are expected to take.
        db.exec(QStringLiteral("UPDATE Configurazione SET Ricarico = 1.5"));
        for (const Card& c : kCards)
            db.exec(QStringLiteral(
                        "INSERT INTO Schede (Codice, Descrizione, Produttore, Fornitore, Quantita, Anno) "
                        "VALUES (?, ?, ?, ?, ?, '2019')"),
                    {QString::fromUtf8(c.codice), QString::fromUtf8(c.descrizione),
                     QString::fromUtf8(c.produttore), QString::fromUtf8(c.fornitore), c.quantita});
        db.close();
    }
    // Fresh fakes, so no warning, question or queued answer carries over from an earlier test.
    m_msg = FakeMessenger();
    m_desktop = FakeDesktop();
    m_data = std::make_unique<CellarData>();
    m_data->setMessenger(&m_msg);
    m_data->connectTo(path);
    m_data->openTables();
    m_data->refillValueLists();
    m_form = std::make_unique<TfrmSorvena>(*m_data);
    m_form->setDesktop(&m_desktop);
}

void CardWindowFixture::tearDown()
{
    // The window holds a reference to the data, so it goes first. The old current folder is
    // restored before the temporary folder is removed.
    m_form.reset();
    m_data.reset();
    QDir::setCurrent(m_oldCwd);
    m_dir.reset();
}

void CardWindowFixture::openWindow()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

// The reference order, straight from SQL; callers add "rowid" as the last key so ties are fixed.
QStringList CardWindowFixture::sqlCodes(const QString& orderBy)
{
    QStringList codes;
    QSqlQuery q = m_data->DB().exec(QStringLiteral("SELECT Codice FROM Schede ORDER BY ") + orderBy);
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// The order the card table holds now, after its own sort, filter or ranking.
QStringList CardWindowFixture::setCodes()
{
    QStringList codes;
    for (int i = 0; i < schede().recordCount(); ++i)
        codes << schede().rowAt(i).asString(QStringLiteral("Codice"));
    return codes;
}
