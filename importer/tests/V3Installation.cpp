/*
 * Builds, in a temporary folder, a version-3 program folder with card and journal tables written
 * through VolgaWriter, plus a version-4 cellar. The fixed field lists give each table's column
 * order, and rows name their fields, so missing ones are written as null. Every database method
 * checks TestCellar::onServer() on its own: a plain run uses a local file at databasePath(), while
 * a server run keeps a TestCellar in m_cellar and records its connection in sorvena.ini. Queries
 * open a connection of their own and close it before returning.
 */
#include "V3Installation.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "TestCellar.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include <stdexcept>
#include <utility>
#include <vector>

namespace {
// A code of 0 means a text field of the given length; any other code goes to addField as it
// stands, and the length is then unused.
struct FieldSpec
{
    const char* name;
    char code;  // 0 for text
    int length; // text only
};

// The list order is the column order of the written card file; the static is built on first use.
const std::vector<FieldSpec>& cardFields()
{
    static const std::vector<FieldSpec> fields = {
        {"CODICE", 0, 13},     {"DESCRIZION", 0, 50},  {"ZONA", 0, 50},        {"ANNO", 0, 4},
        {"GRADI", 0, 5},       {"PRODUTTORE", 0, 30},  {"FORNITORE", 0, 30},   {"GRUPPO", 0, 20},
        {"COMPOSIZIO", 0, 50}, {"TIPOLOGIA", 0, 10},   {"COLLOCAZ", 0, 10},    {"ULTIMOCARI", 'd', 0},
        {"QUANTITA", 'f', 0},  {"PREZZOACQ", 'f', 0},  {"PREZZOVEN", 'f', 0},  {"SCORTA", 'f', 0},
        {"DEGUSTAZIO", 0, 60}, {"PUNTEGGIO1", 'l', 0}, {"PUNTEGGIO2", 'l', 0}, {"PUNTEGGIO3", 'l', 0},
        {"NOTE", 0, 60},       {"SCADENZA", 'd', 0},   {"REGIONE", 0, 30},     {"CAPACITA", 0, 30},
        {"PREZZOBIC", 'f', 0}, {"RICARICO", 'f', 0},   {"INCARTA", 0, 1},
    };
    return fields;
}

const std::vector<FieldSpec>& journalFields()
{
    static const std::vector<FieldSpec> fields = {
        {"CAUSALE", 0, 1}, {"DATA", 'd', 0},     {"CODICE", 0, 13},     {"DESCRIZION", 0, 50},
        {"ANNO", 0, 4},    {"QUANTITA", 'f', 0}, {"PREZZOACQ", 'f', 0}, {"PREZZOVEN", 'f', 0},
    };
    return fields;
}

VolgaWriter writerFor(const std::vector<FieldSpec>& fields)
{
    VolgaWriter w;
    for (const FieldSpec& f : fields) {
        if (f.code == 0)
            w.addTextField(f.name, f.length);
        else
            w.addField(f.name, f.code);
    }
    return w;
}

// Gives one value per listed field, in list order, and a default Value for any field the row
// leaves out; names in the row that are not in the list are ignored.
void addRow(VolgaWriter& w, const std::vector<FieldSpec>& fields, const V3Installation::Row& row)
{
    std::vector<VolgaWriter::Value> values;
    for (const FieldSpec& f : fields) {
        const auto it = row.find(f.name);
        values.push_back(it == row.end() ? VolgaWriter::Value() : it->second);
    }
    w.addRecord(values);
}

// Creates the parent folder first; a failed write throws with the path in the message.
void writeTo(const VolgaWriter& w, const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!w.writeFile(QFile::encodeName(path).toStdString()))
        throw std::runtime_error("cannot write " + path.toStdString());
}
} // namespace

V3Installation::V3Installation()
{
    // Both folders exist from the start, so tests can point the window at them before writing
    // anything.
    QDir().mkpath(oldArchive());
    QDir().mkpath(newFolder());
}

VolgaWriter V3Installation::cardWriter()
{
    return writerFor(cardFields());
}

VolgaWriter V3Installation::journalWriter()
{
    return writerFor(journalFields());
}

void V3Installation::addCard(VolgaWriter& w, const Row& row)
{
    addRow(w, cardFields(), row);
}

void V3Installation::addMovement(VolgaWriter& w, const Row& row)
{
    addRow(w, journalFields(), row);
}

void V3Installation::writeCards(const VolgaWriter& w) const
{
    writeTo(w, oldArchive() + QStringLiteral("/sorvena3.d"));
}

void V3Installation::writeJournal(const VolgaWriter& w) const
{
    writeTo(w, oldArchive() + QStringLiteral("/giornale3.d"));
}

V3Installation::~V3Installation() = default;

namespace {
// Overwrites sorvena.ini with the PostgreSQL engine and the given connection, throwing if it
// cannot be opened or is written short.
void writeEngine(const QString& folder, const QString& connection)
{
    QDir().mkpath(folder);
    QFile ini(folder + QStringLiteral("/sorvena.ini"));
    const QByteArray text = "[Database]\nEngine=PostgreSQL\nConnection=" + connection.toUtf8() + "\n";
    if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size())
        throw std::runtime_error("cannot write " + ini.fileName().toStdString());
}
} // namespace

void V3Installation::createDatabase() const
{
    if (!TestCellar::onServer()) {
        CellarSchema::createDatabase(databasePath());
        return;
    }
    // m_cellar is mutable so this const method can keep the server cellar; an invalid cellar
    // throws its own error text.
    m_cellar = std::make_unique<TestCellar>();
    if (!m_cellar->isValid())
        throw std::runtime_error(m_cellar->error().toStdString());
    writeEngine(newFolder(), m_cellar->location());
}

void V3Installation::removeDatabase() const
{
    if (!TestCellar::onServer()) {
        QFile::remove(databasePath());
        return;
    }
    // Worked example: a connection holding "dbname=x" becomes "dbname=missing_x", so the ini names
    // a database that is not there. A server run needs createDatabase first, since m_cellar is
    // used directly.
    QString missing = m_cellar->location();
    missing.replace(QStringLiteral("dbname="), QStringLiteral("dbname=missing_"));
    writeEngine(newFolder(), missing);
    m_cellar.reset();
}

bool V3Installation::databaseExists() const
{
    if (!TestCellar::onServer())
        return QFile::exists(databasePath());
    return m_cellar != nullptr;
}

std::unique_ptr<Database> V3Installation::connect() const
{
    // Without a held cellar, including in a server run after removeDatabase, this falls back to
    // the local file connection.
    if (TestCellar::onServer() && m_cellar)
        return m_cellar->connect();
    auto db = std::make_unique<Database>();
    db->setFileName(databasePath());
    db->open();
    return db;
}

void V3Installation::writeDocument(const QString& relativeName, const QByteArray& content) const
{
    const QString path = oldArchive() + QLatin1Char('/') + relativeName;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// makeComplete(3, 2) writes cards C1 to C3 described "Vino 1" to "Vino 3" with quantities 1 to 3,
// plus movements with cause "C" for C1 and C2, and then creates the cellar.
void V3Installation::makeComplete(int cards, int movements) const
{
    VolgaWriter c = cardWriter();
    for (int i = 1; i <= cards; ++i)
        addCard(c, {{"CODICE", "C" + std::to_string(i)},
                    {"DESCRIZION", "Vino " + std::to_string(i)},
                    {"QUANTITA", double(i)}});
    writeCards(c);
    VolgaWriter j = journalWriter();
    for (int i = 1; i <= movements; ++i)
        addMovement(
            j, {{"CAUSALE", std::string("C")}, {"CODICE", "C" + std::to_string(i)}, {"QUANTITA", double(i)}});
    writeJournal(j);
    createDatabase();
}

QVariantList V3Installation::column(const QString& table, const QString& column) const
{
    std::unique_ptr<Database> db = connect();
    QVariantList values;
    {
        QSqlQuery q =
            db->exec(QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY \"ID\"").arg(column, table));
        while (q.next())
            values << q.value(0);
    }
    db->close();
    return values;
}

qint64 V3Installation::rowCount(const QString& table) const
{
    std::unique_ptr<Database> db = connect();
    // Stays at -1 when the count query returns no row.
    qint64 n = -1;
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
        if (q.next())
            n = q.value(0).toLongLong();
    }
    db->close();
    return n;
}
