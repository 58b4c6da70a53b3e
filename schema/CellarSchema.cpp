/*
 * Defines the cellar's five tables as lists of field definitions, turns them into SQLite CREATE
 * TABLE text, and builds a new cellar file. tables() builds the definitions once, and the other
 * members read them from there. createStatements() maps each field through columnSql, whose CHECK
 * clauses enforce text lengths, the small-integer range, the date shape and yes/no values inside
 * the file itself. createDatabase() runs those statements and writeInstallationData() in one
 * transaction on a temporary file, and renames that file into place only after the commit. The
 * side tables come from their own IF NOT EXISTS statements, so they can be added to a file that
 * already exists.
 */
#include "CellarSchema.h"

#include "DataSetError.h"
#include "Database.h"

#include <QSqlQuery>

#include <QFile>
#include <QFileInfo>

namespace {

// Text field helper: the length is kept for the CHECK that columnSql writes, and no display format
// is given.
FieldDef text(const char* name, int length, const char* caption = "")
{
    return {QString::fromLatin1(name), FieldKind::Text, length, QString::fromLatin1(caption), {}, false};
}
// Float helper with length 0; the format string is passed through as the field's display pattern,
// unchanged.
FieldDef real(const char* name, const char* caption = "", const char* format = "")
{
    return {QString::fromLatin1(name),
            FieldKind::Float,
            0,
            QString::fromLatin1(caption),
            QString::fromLatin1(format),
            false};
}
// For kinds whose size is fixed by the kind itself; the length stays 0 and columnSql does not read
// it for them.
FieldDef of(const char* name, FieldKind kind, const char* caption = "")
{
    return {QString::fromLatin1(name), kind, 0, QString::fromLatin1(caption), {}, false};
}

QList<TableDef> makeTables()
{
    QList<TableDef> t;
    // Configurazione has no ID column: it holds the single row that writeInstallationData inserts.
    t.append({QStringLiteral("Configurazione"), {real("Ricarico")}});
    // Field order here is the column order of CREATE TABLE, and DataSet numbers fields by their
    // position in this list. Inserting a field therefore shifts every later index.
    t.append({QStringLiteral("Schede"),
              {
                  of("ID", FieldKind::AutoInc),
                  text("Codice", 13, "[CODICE]"),
                  text("Descrizione", 50, "[DESCRIZIONE]"),
                  text("Composizione", 50, "[VITIGNO]"),
                  text("Anno", 4, "[ANNO]"),
                  text("Gradi", 5, "[GRADI]"),
                  text("Produttore", 50, "[PRODUTTORE]"),
                  text("Fornitore", 50, "[FORNITORE]"),
                  text("Zona", 50, "[ZONA]"),
                  text("Regione", 50, "[REGIONE]"),
                  text("Gruppo", 50, "[GRUPPO]"),
                  text("Tipologia", 50, "[TIPOLOGIA]"),
                  text("Capacita", 50, "[CONTENITORE]"),
                  text("Collocazione", 10, "[POSIZIONE]"),
                  real("Quantita", "[QUANTITA]", "#"),
                  real("Prezzo_Acq", "[PREZZO_ACQUISTO]", "0.00;;#"),
                  real("Ricarico", "[RICARICO]", "0.####;;#"),
                  real("Prezzo_Ven", "[PREZZO_VENDITA]", "0.00;;#"),
                  real("Prezzo_Bic", "[BICCHIERE]", "0.00;;#"),
                  of("Incarta", FieldKind::YesNo, "[CARTA_VINI]"),
                  of("Ultimo_carico", FieldKind::DateTime, "[DATA_UCARICO]"),
                  of("Scadenza", FieldKind::DateTime, "[SCADENZA]"),
                  real("Scorta", "[SOTTOSCORTA]", "#"),
                  text("Degustazione", 100, "[DEGUSTAZIONE]"),
                  real("Punti1", "[PUNTI1]", "#"),
                  real("Punti2", "[PUNTI2]", "#"),
                  real("Punti3", "[PUNTI3]", "#"),
                  text("Note", 100, "[ANNOTAZIONI]"),
              }});
    // The journal fields carry no caption keys, so their captions are empty strings; Causale holds
    // at most one character.
    t.append({QStringLiteral("Giornale"),
              {
                  of("ID", FieldKind::AutoInc),
                  text("Causale", 1),
                  of("Data", FieldKind::DateTime),
                  text("Codice", 13),
                  text("Descrizione", 50),
                  text("Anno", 4),
                  real("Quantita"),
                  real("Prezzo_acq"),
                  real("Prezzo_ven"),
              }});
    // Stampe is the print catalogue; its Ordinamento and Selezione take the one-character codes
    // listed in deliveredPrints.
    t.append({QStringLiteral("Stampe"),
              {
                  of("ID", FieldKind::AutoInc),
                  text("Stampa", 30),
                  of("Ordine", FieldKind::SmallInt),
                  text("Tracciato", 30),
                  text("Ordinamento", 1),
                  text("Selezione", 1),
              }});
    t.append({QStringLiteral("Indici"),
              {
                  of("ID", FieldKind::AutoInc),
                  text("Indice", 30),
                  text("Ordine", 60),
              }});
    return t;
}

// QString::arg replaces every occurrence of %1, so the quoted name appears in each clause of a
// pattern, as in the CHECK that repeats it.
QString columnSql(const FieldDef& f)
{
    const QString q = QLatin1Char('"') + f.name + QLatin1Char('"');
    switch (f.kind) {
    case FieldKind::Text:
        // Example: text("Anno", 4) gives "Anno" TEXT COLLATE NOCASE CHECK (length("Anno") <= 4),
        // so comparisons and sorts on it ignore ASCII case.
        return QStringLiteral("%1 TEXT COLLATE NOCASE CHECK (length(%1) <= %2)").arg(q).arg(f.length);
    case FieldKind::Float:
        return QStringLiteral("%1 REAL").arg(q);
    case FieldKind::SmallInt:
        // The CHECK holds the value to the signed 16-bit range that SQLite's INTEGER type does not
        // itself limit.
        return QStringLiteral("%1 INTEGER CHECK (%1 BETWEEN -32768 AND 32767)").arg(q);
    case FieldKind::AutoInc:
        // In SQLite, AUTOINCREMENT stops ids from being reused after the highest rows are deleted;
        // it is accepted only on an INTEGER PRIMARY KEY.
        return QStringLiteral("%1 INTEGER PRIMARY KEY AUTOINCREMENT").arg(q);
    case FieldKind::DateTime:
        // A DateTime is NULL or exactly 19 characters in the shape YYYY-MM-DDThh:mm:ss, with a
        // literal T between date and time.
        return QStringLiteral(
                   "%1 TEXT CHECK (%1 IS NULL OR (length(%1) = 19 AND %1 GLOB "
                   "'[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]T[0-2][0-9]:[0-5][0-9]:[0-5][0-9]'))")
            .arg(q);
    case FieldKind::YesNo:
        // A row inserted without this column gets 0, so a YesNo field is never NULL.
        return QStringLiteral("%1 INTEGER NOT NULL DEFAULT 0 CHECK (%1 IN (0, 1))").arg(q);
    case FieldKind::Integer:
        return QStringLiteral("%1 INTEGER").arg(q);
    }
    // Reached for any kind the switch does not list; the column then has its quoted name and no
    // declared type.
    return q;
}

} // namespace

const QList<TableDef>& CellarSchema::tables()
{
    // Built on the first call. The local static is initialised once even with concurrent callers,
    // and the references handed out stay valid for the life of the program.
    static const QList<TableDef> all = makeTables();
    return all;
}

const TableDef& CellarSchema::table(const QString& name)
{
    // Returned for unknown names: a default TableDef whose name and field list are empty. DataSet
    // reads an empty name as a query set.
    static const TableDef none;
    for (const TableDef& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    return none;
}

QStringList CellarSchema::createStatements()
{
    QStringList out;
    for (const TableDef& t : tables()) {
        QStringList cols;
        for (const FieldDef& f : t.fields)
            cols << columnSql(f);
        // Example for Indici: CREATE TABLE "Indici" ( "ID" INTEGER PRIMARY KEY AUTOINCREMENT,
        // "Indice" TEXT …, "Ordine" TEXT … ), with one column per line.
        out << QStringLiteral("CREATE TABLE \"%1\" (\n  %2\n)")
                   .arg(t.name, cols.join(QStringLiteral(",\n  ")));
    }
    return out;
}

void CellarSchema::writeInstallationData(Database& db)
{
    // The one Configurazione row, with Ricarico set to 2.0.
    db.exec(QStringLiteral("INSERT INTO \"Configurazione\" (\"Ricarico\") VALUES (?)"), {2.0});

    // Sort choices for card prints; the IDs run 1..7 in this order. A term with ASC or DESC is quoted,
    // as the comma-text rule would otherwise split it.
    const char* const sorts[][2] = {
        {"[ORD_DESCRIZIONE]", "[Descrizione]"},
        {"[ORD_GRUPPO]", "[Gruppo],[Descrizione]"},
        {"[ORD_ZONA]", "[Zona],[Descrizione]"},
        {"[ORD_REGIONE]", "[Regione],[Zona],[Descrizione]"},
        {"[ORD_PRODUTTORE]", "[Produttore],[Descrizione]"},
        {"[ORD_COLLOCAZIONE]", "[Collocazione],[Descrizione]"},
        {"[ORD_CARTA_VINI]", "\"[Incarta] DESC\",[Tipologia],[Regione],[Descrizione]"},
        {"[ORD_FORNITORE]", "[Fornitore],[Descrizione]"},
        {"[ORD_SCADENZA]", "[Scadenza],[Descrizione]"},
    };
    // Inserted in array order, so on a fresh table the AUTOINCREMENT IDs follow the entries'
    // positions counted from 1. The digit codes in deliveredPrints' ordinamento name sort choices
    // by these numbers; for example, "7" is the [ORD_CARTA_VINI] row.
    for (const auto& s : sorts)
        db.exec(QStringLiteral("INSERT INTO \"Indici\" (\"Indice\", \"Ordine\") VALUES (?, ?)"),
                {QString::fromLatin1(s[0]), QString::fromLatin1(s[1])});

    // Stampe_consegnate is not among the tables of createStatements, so it is made here before the
    // loop writes to it.
    createDeliveredPrintsTable(db);
    for (const DeliveredPrint& p : deliveredPrints()) {
        db.exec(
            QStringLiteral("INSERT INTO \"Stampe\" (\"Stampa\", \"Ordine\", \"Tracciato\", \"Ordinamento\", "
                           "\"Selezione\") VALUES (?, ?, ?, ?, ?)"),
            {p.stampa, p.ordine, p.tracciato, p.ordinamento, p.selezione});
        // Tracciato is the key of Stampe_consegnate, so each template is recorded once, beside its
        // one Stampe row.
        db.exec(QStringLiteral("INSERT INTO \"Stampe_consegnate\" (\"Tracciato\") VALUES (?)"),
                {p.tracciato});
    }
}

QStringList CellarSchema::sideTables()
{
    return {QStringLiteral("Motivi"),       QStringLiteral("Giornale_note"),    QStringLiteral("Schede_bere"),
            QStringLiteral("Inventario"),   QStringLiteral("Inventario_righe"), QStringLiteral("Ordini"),
            QStringLiteral("Ordini_righe"), QStringLiteral("Ordini_carichi"),   deliveredPrintsTable()};
}

QStringList CellarSchema::sideTableStatements()
{
    // Every statement uses IF NOT EXISTS, so running the list again on a file that already has
    // these objects changes nothing. The unique index on Storno lets at most one note name a given
    // journal row as undone. Rows whose Storno is NULL are unaffected, because SQLite's unique
    // indexes let NULLs repeat.
    return {
        // One row per journal row that carries more than the journal holds. "Storno" names the journal
        // row a reversal undoes; the card's ID is kept because the journal knows only the card's code.
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"Giornale_note\" (\"ID_Giornale\" INTEGER PRIMARY KEY, "
            "\"ID_Scheda\" INTEGER, \"Motivo\" VARCHAR(50), \"Nota\" VARCHAR(255), \"Storno\" INTEGER)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS \"Giornale_note_scheda\" ON \"Giornale_note\" (\"ID_Scheda\")"),
        QStringLiteral(
            "CREATE UNIQUE INDEX IF NOT EXISTS \"Giornale_note_storno\" ON \"Giornale_note\" (\"Storno\")"),
        // The journal is looked up by card code from the journal window; an index is no column, so an
        // older program reads the table as before.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Giornale_codice\" ON \"Giornale\" (\"Codice\")"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Motivi\" (\"Ordine\" INTEGER PRIMARY KEY, "
                       "\"Chiave\" VARCHAR(50) NOT NULL)"),
        // The day from which a wine is ready, beside the card's own drink-by day.
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Schede_bere\" (\"ID_Scheda\" INTEGER PRIMARY KEY, "
                       "\"Bere_dal\" VARCHAR(10))"),
        // A stock-take: its snapshot of every counted card's stock, and the counts entered since.
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Inventario\" (\"ID\" INTEGER PRIMARY KEY, "
                       "\"Inizio\" VARCHAR(19), \"Stato\" VARCHAR(1), \"Selezione\" VARCHAR(255))"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Inventario_righe\" (\"ID_Inventario\" INTEGER, "
                       "\"ID_Scheda\" INTEGER, \"Giacenza\" DOUBLE PRECISION, \"Contate\" DOUBLE PRECISION, "
                       "PRIMARY KEY (\"ID_Inventario\", \"ID_Scheda\"))"),
        // Purchase orders: an order per supplier, its lines, and one row per movement that received one.
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Ordini\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "\"Fornitore\" TEXT, \"Data\" TEXT NOT NULL)"),
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS \"Ordini_righe\" (\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT, "
            "\"Ordine\" INTEGER NOT NULL REFERENCES \"Ordini\" (\"ID\"), \"Scheda\" INTEGER NOT NULL, "
            "\"Codice\" TEXT, \"Descrizione\" TEXT, \"Anno\" TEXT, \"Quantita\" REAL NOT NULL, "
            "\"Ricevuta\" REAL NOT NULL DEFAULT 0, \"Prezzo\" REAL NOT NULL DEFAULT 0)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Ordini_carichi\" (\"Giornale\" INTEGER PRIMARY KEY, "
                       "\"Riga\" INTEGER NOT NULL REFERENCES \"Ordini_righe\" (\"ID\"), "
                       "\"Quantita\" REAL NOT NULL, \"Nota\" TEXT)"),
    };
}

// IF NOT EXISTS lets this run both on a new cellar and on a file that already holds the table.
void CellarSchema::createDeliveredPrintsTable(Database& db)
{
    db.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"Stampe_consegnate\" (\"Tracciato\" VARCHAR(255) PRIMARY KEY)"));
}

QList<CellarSchema::DeliveredPrint> CellarSchema::deliveredPrints()
{
    // A local table of literals that the loop below turns into QString rows; ordine runs from 1 to
    // 10 down the list.
    const struct
    {
        const char* stampa;
        int ordine;
        const char* tracciato;
        const char* ordinamento;
        const char* selezione;
    } prints[] = {
        {"[STAMPA_LISTA]", 1, "lista.frf", "*", "C"},
        {"[STAMPA_CARTA_VINI]", 2, "cartavini.frf", "7", "C"},
        {"[STAMPA_VALORE]", 3, "valore.frf", "2", "C"},
        {"[STAMPA_SOTTOSCORTA]", 4, "sottoscorta.frf", "8", "C"},
        {"[STAMPA_PRONTI]", 5, "pronti.frf", "9", "C"},
        {"[STAMPA_GIORNALE]", 6, "giornale.frf", "G", "G"},
        // Sheets of labels: a tag per bottle, a shelf label per wine.
        {"[STAMPA_CARTELLINI]", 7, "cartellini.frf", "*", "C"},
        {"[STAMPA_ETICHETTE]", 8, "etichette.frf", "*", "C"},
        // The daily operations: the statistics of a span of days ("S"), the open count's sheets ("I").
        {"[STAMPA_STATISTICHE]", 9, "statistiche.frf", "G", "S"},
        {"[STAMPA_CONTEGGIO]", 10, "conteggio.frf", "G", "I"},
    };
    QList<DeliveredPrint> out;
    for (const auto& p : prints)
        out.append({QString::fromLatin1(p.stampa), p.ordine, QString::fromLatin1(p.tracciato),
                    QString::fromLatin1(p.ordinamento), QString::fromLatin1(p.selezione)});
    return out;
}

void CellarSchema::createDatabase(const QString& filePath)
{
    // Refuses any existing path, even an empty file, and names it by its absolute path.
    if (QFileInfo::exists(filePath))
        throw DataSetError(
            QStringLiteral("The file %1 exists already: a new cellar is never written over it.")
                .arg(QFileInfo(filePath).absoluteFilePath()));
    // Build under a temporary name so a failure never leaves a half-made cellar under the real name.
    const QString temp = filePath + QStringLiteral(".new");
    // A temporary left by an earlier failed build is removed first, so the build always starts
    // from an empty file.
    QFile::remove(temp);
    {
        // Creating the empty file in its own block closes it before the database opens it. It also
        // reports an unwritable place with the system's reason before any SQL runs.
        QFile empty(temp);
        if (!empty.open(QIODevice::WriteOnly))
            throw DataSetError(QStringLiteral("Cannot write %1: %2").arg(temp, empty.errorString()));
    }
    try {
        Database db;
        db.setFileName(temp);
        db.open();
        // Pages freed by deletions can then be given back in place, moving only the pages that lie
        // past them, rather than by rewriting the whole file.
        db.exec(QStringLiteral("PRAGMA auto_vacuum=INCREMENTAL"));
        db.transaction();
        for (const QString& sql : createStatements())
            db.exec(sql);
        // The installation rows go into the same transaction as the tables, so the commit gives
        // the file both, or a failure gives it neither.
        writeInstallationData(db);
        db.commit();
    } catch (const DataSetError&) {
        // The Database object has ended with the try block by now; the temporary is removed and
        // the same error passes on.
        QFile::remove(temp);
        throw;
    }
    // rename() never replaces an existing file, so a cellar made meanwhile by someone else survives.
    if (!QFile::rename(temp, filePath)) {
        // The committed temporary is deleted when the rename fails, so no .new file is left beside
        // the real name.
        QFile::remove(temp);
        throw DataSetError(QStringLiteral("Cannot write %1").arg(filePath));
    }
}
