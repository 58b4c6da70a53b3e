/*
 * Converts an Access file holding a version-4 cellar into a new cellar database. run first checks
 * the Configurazione, Schede and Giornale tables: each cellar column must exist in Access with a
 * compatible type. It then creates the database and copies the three tables in that order inside
 * one transaction. It commits, then lists the Stampe and Indici catalogues in the log without
 * converting them. copyTable fills one TableWriter row per Access row, following a ColumnPlan. It
 * raises an AccessError naming the table and row at the first value the cellar cannot take.
 */
#include "AccessConversion.h"

#include "AccessError.h"
#include "AccessFile.h"
#include "AccessTable.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "TableWriter.h"

#include <QSqlQuery>

#include <memory>
#include <vector>

namespace {
// How each cellar column is filled from the Access column of the same name.
struct ColumnPlan
{
    // The position in the Access row that the value is read from.
    int source = -1; // Access column
    // Stays -1 until copyTable asks the writer for the column of this name.
    int target = -1; // writer column
    FieldKind kind = FieldKind::Text;
    QString name;
};

// A cellar number column takes any Access numeric type, while whole-number kinds take only Long,
// Integer or Byte. A Yes/No column also takes whole-number types, because any non-zero value
// counts as yes.
bool accepts(FieldKind kind, int type)
{
    using T = AccessTable;
    switch (kind) {
    case FieldKind::Text:
        return type == T::Text || type == T::Memo;
    case FieldKind::Float:
        return type == T::Double || type == T::Single || type == T::Currency || type == T::Long ||
               type == T::Integer || type == T::Byte;
    case FieldKind::SmallInt:
    case FieldKind::AutoInc:
    case FieldKind::Integer:
        return type == T::Long || type == T::Integer || type == T::Byte;
    case FieldKind::DateTime:
        return type == T::DateTime;
    case FieldKind::YesNo:
        return type == T::Bool || type == T::Byte || type == T::Integer || type == T::Long;
    }
    return false;
}

const char* kindName(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return "a text";
    case FieldKind::Float:
    case FieldKind::SmallInt:
    case FieldKind::Integer:
        return "a number";
    case FieldKind::AutoInc:
        return "a whole number";
    case FieldKind::DateTime:
        return "a date";
    case FieldKind::YesNo:
        return "a Yes/No";
    }
    return "a value";
}

// The plan follows the order of the cellar table's fields. The first missing or mismatched column
// throws. Access columns that no field names are only logged.
std::vector<ColumnPlan> planFor(const AccessFile& file, AccessTable& source, const TableDef& def,
                                const AccessConversion::Log& log)
{
    std::vector<ColumnPlan> plan;
    std::vector<bool> used(source.columns().size(), false);
    for (const FieldDef& f : def.fields) {
        const int at = source.columnIndex(f.name.toStdString());
        if (at < 0)
            throw AccessError(file.describe() + ": table " + source.name() + " has no column " +
                              f.name.toStdString());
        const AccessTable::Column& c = source.columns()[std::size_t(at)];
        if (!accepts(f.kind, c.type))
            throw AccessError(file.describe() + ": column " + c.name + " of table " + source.name() + " is " +
                              AccessTable::typeName(c.type) + ", not " + kindName(f.kind));
        used[std::size_t(at)] = true;
        plan.push_back({at, -1, f.kind, f.name});
    }
    for (std::size_t i = 0; i < used.size(); ++i)
        if (!used[i])
            log(QStringLiteral("Ignorata la colonna %1 della tabella %2, che il nuovo archivio non ha")
                    .arg(QString::fromStdString(source.columns()[i].name),
                         QString::fromStdString(source.name())));
    return plan;
}

struct TableJob
{
    const char* name;
    const char* logName;
    std::unique_ptr<AccessTable> source;
    std::vector<ColumnPlan> plan;
};

// The ID is used once this row's AutoInc column has been read. Before that, or for a negative ID,
// the row is named by its position counted from 1, as in "row 7".
std::string rowName(const std::string& table, qint64 id, qint64 ordinal)
{
    return "table " + table + ", " +
           (id >= 0 ? "row with ID " + std::to_string(id) : "row " + std::to_string(ordinal));
}

// Rows between two progress reports.
constexpr qint64 kRowsPerReport = 1000;

void copyTable(const AccessFile& file, Database& db, TableJob& job,
               const std::function<void(qint64 rowsOfTable)>& progress)
{
    AccessTable& source = *job.source;
    // The plans are completed here, once the writer knows its columns.
    TableWriter writer(db, QString::fromLatin1(job.name), TableWriter::Ids::Kept);
    for (ColumnPlan& c : job.plan)
        c.target = writer.columnOf(c.name);
    // Only the Giornale table has its Causale value checked.
    const bool journal = qstrcmp(job.name, "Giornale") == 0;
    qint64 ordinal = 0;
    source.read([&](const std::vector<AccessValue>& values) {
        ++ordinal;
        qint64 id = -1;
        const auto fail = [&](const std::string& what) {
            throw AccessError(file.describe() + ": " + rowName(source.name(), id, ordinal) + ": " + what);
        };
        for (const ColumnPlan& c : job.plan) {
            const AccessValue& v = values[std::size_t(c.source)];
            const bool null = v.kind == AccessValue::Kind::Null;
            switch (c.kind) {
            case FieldKind::Text:
                // Empty and missing texts are one thing to the library, and to the cellar, which stores
                // both as missing.
                // The row's values stay as they are until it is posted: no copy needed.
                writer.setTextKept(c.target, null ? std::string_view() : std::string_view(v.text));
                // The value has already been set, but the row is never posted because the check
                // throws first.
                if (journal && c.name == QLatin1String("Causale") && v.text != "C" && v.text != "S")
                    fail("Causale is \"" + v.text + "\", neither \"C\" (load) nor \"S\" (unload)");
                break;
            case FieldKind::Float:
                if (null)
                    writer.setNull(c.target);
                else
                    writer.setDouble(c.target,
                                     v.kind == AccessValue::Kind::Real ? v.real : double(v.integer));
                break;
            // A row without an ID stops the conversion. Its value is kept in id so that later
            // errors can name the row by it.
            case FieldKind::AutoInc:
                if (null)
                    fail("it has no ID");
                id = v.integer;
                writer.setInteger(c.target, v.integer);
                break;
            case FieldKind::SmallInt:
            case FieldKind::Integer:
                if (null)
                    writer.setNull(c.target);
                else if (c.kind == FieldKind::SmallInt && (v.integer < -32768 || v.integer > 32767))
                    fail(c.name.toStdString() + " is " + std::to_string(v.integer) +
                         ", outside -32768..32767");
                else
                    writer.setInteger(c.target, v.integer);
                break;
            case FieldKind::DateTime:
                if (null)
                    writer.setNull(c.target);
                else if (!v.momentValid)
                    fail(c.name.toStdString() + " is not a date within the years 1 to 9999 (day number " +
                         std::to_string(v.real) + ")");
                else
                    writer.setDateTime(c.target, v.moment.year, v.moment.month, v.moment.day, v.moment.hour,
                                       v.moment.minute, v.moment.second);
                break;
            case FieldKind::YesNo:
                // An empty value is stored as 0, and any other non-zero value as 1.
                writer.setInteger(c.target, !null && v.integer != 0 ? 1 : 0);
                break;
            }
        }
        try {
            writer.post();
        } catch (const DataSetError& e) {
            // A post refused for a repeated unique value is reported as a duplicate ID. Otherwise
            // the cellar's own message is passed on. Both calls throw, so only one of them ever
            // runs.
            if (e.message().contains(QLatin1String("UNIQUE")))
                fail("the ID " + std::to_string(id) + " appears twice");
            fail("the new cellar refuses it: " + e.message().toStdString());
        }
        // Reports are sent every 1000 rows, so a table of 2500 rows reports 1000 and 2000. run
        // reports the end of each table.
        if (ordinal % kRowsPerReport == 0)
            progress(ordinal);
    });
    // Every row has now been read, so a count that differs from the table's declared count means
    // the file is damaged.
    if (source.rowsRead() != source.declaredRows())
        throw AccessError(file.describe() + " is damaged: table " + source.name() + " declares " +
                          std::to_string(source.declaredRows()) + " rows but " +
                          std::to_string(source.rowsRead()) + " were found");
}

QString valueText(const AccessValue& v)
{
    switch (v.kind) {
    case AccessValue::Kind::Null:
        return QStringLiteral("(vuoto)");
    case AccessValue::Kind::Integer:
        return QString::number(v.integer);
    case AccessValue::Kind::Real:
        // Seventeen significant digits show the stored double in full.
        return QString::number(v.real, 'g', 17);
    case AccessValue::Kind::Text:
        return QLatin1Char('"') + QString::fromStdString(v.text) + QLatin1Char('"');
    case AccessValue::Kind::Date:
        return v.momentValid ? QStringLiteral("%1-%2-%3")
                                   .arg(v.moment.year, 4, 10, QLatin1Char('0'))
                                   .arg(v.moment.month, 2, 10, QLatin1Char('0'))
                                   .arg(v.moment.day, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("?");
    case AccessValue::Kind::Binary:
        // A binary value is shown only by its size in bytes.
        return QStringLiteral("(%1 byte)").arg(v.text.size());
    }
    return {};
}

// The old print catalogue names templates of the old report engine: the user reads what it held.
void listCatalogue(const AccessFile& file, const char* table, const AccessConversion::Log& log)
{
    // A null entry means the file has no table of this name. The listing then ends with a single
    // log line.
    void* entry = file.table(table);
    if (!entry) {
        log(QStringLiteral("Tabella %1 assente nel vecchio archivio").arg(QLatin1String(table)));
        return;
    }
    AccessTable source(file, entry);
    QStringList rows;
    source.read([&](const std::vector<AccessValue>& values) {
        QStringList cells;
        for (std::size_t i = 0; i < values.size(); ++i)
            cells << QString::fromStdString(source.columns()[i].name) + QLatin1Char('=') +
                         valueText(values[i]);
        rows << QStringLiteral("  ") + cells.join(QStringLiteral(", "));
    });
    // The count comes first, followed by one indented line per row that pairs each column name
    // with its value.
    log(QStringLiteral(
            "Non convertito : %1 righe di %2 (modelli del vecchio motore di stampa; resta il catalogo "
            "del nuovo archivio)")
            .arg(rows.size())
            .arg(QLatin1String(table)));
    for (const QString& r : rows)
        log(r);
}
} // namespace

QStringList AccessConversion::successLines()
{
    return {QString(), QStringLiteral("CONVERSIONE TERMINATA CON SUCCESSO")};
}

void AccessConversion::run(const QString& accessFile, const QString& cellarFile)
{
    AccessFile file(accessFile);
    // An unreadable or empty table list stops the conversion before anything is created.
    if (file.tableNames().empty())
        throw AccessError(file.describe() + " is damaged: its list of tables is empty or cannot be read");
    TableJob jobs[] = {{"Configurazione", "Configurazione", {}, {}},
                       {"Schede", "Schede vini", {}, {}},
                       {"Giornale", "Movimenti", {}, {}}};
    // Every table and column is checked before anything is written.
    for (TableJob& job : jobs) {
        void* entry = file.table(job.name);
        if (!entry)
            throw AccessError(file.describe() + " has no table " + job.name +
                              ": it is not a cellar of version 4");
        job.source = std::make_unique<AccessTable>(file, entry);
        job.plan = planFor(file, *job.source, CellarSchema::table(QString::fromLatin1(job.name)), m_log);
    }

    try {
        // Errors from creating the database are turned into AccessError, so the caller catches a
        // single error type.
        CellarSchema::createDatabase(cellarFile);
    } catch (const DataSetError& e) {
        throw AccessError(e.message().toStdString());
    }
    Database db;
    db.setFileName(cellarFile);
    try {
        db.open();
        db.transaction();
        // The old settings replace the delivered ones.
        db.exec(QStringLiteral("DELETE FROM \"Configurazione\""));
        // Progress is measured against the sum of the declared rows. For example, with 10, 3000
        // and 5000 rows, Schede's 2000th row reports 2010 of 8010.
        qint64 total = 0, before = 0;
        for (const TableJob& job : jobs)
            total += qint64(job.source->declaredRows());
        const auto report = [&](qint64 rowsOfTable) {
            if (m_progress)
                m_progress(before + rowsOfTable, total);
        };
        report(0);
        for (TableJob& job : jobs) {
            // An AccessError from a row leaves this block before commit, and this catch does not
            // catch it.
            copyTable(file, db, job, report);
            before += qint64(job.source->declaredRows());
            // before now includes this table, so the report marks its end without a row count.
            report(0);
            const AccessTable& t = *job.source;
            m_log(QStringLiteral("Copiato : %1 %2").arg(t.rowsRead()).arg(QLatin1String(job.logName)));
            if (t.deletedRows() > 0)
                m_log(QStringLiteral("Saltate : %1 righe cancellate di %2")
                          .arg(t.deletedRows())
                          .arg(QLatin1String(job.name)));
            if (t.movedRows() > 0)
                m_log(QStringLiteral("Recuperate : %1 righe spostate di %2 (lette dove sono state spostate)")
                          .arg(t.movedRows())
                          .arg(QLatin1String(job.name)));
        }
        db.commit();
        db.close();
    } catch (const DataSetError& e) {
        throw AccessError("the new cellar " + cellarFile.toStdString() +
                          " cannot be written: " + e.message().toStdString());
    }
    // The catalogues are read only after the cellar is committed. Each one is tried on its own, so
    // a failure in Stampe still lets Indici be listed.
    for (const char* catalogue : {"Stampe", "Indici"}) {
        try {
            listCatalogue(file, catalogue, m_log);
        } catch (const AccessError& e) {
            // Nothing of it is converted: a damaged catalogue costs the user only its listing.
            m_log(QStringLiteral("Tabella %1 non elencata: %2")
                      .arg(QLatin1String(catalogue), QString::fromStdString(e.what())));
        }
    }
    // The success lines are logged only after every step above has run without throwing.
    for (const QString& line : successLines())
        m_log(line);
}
