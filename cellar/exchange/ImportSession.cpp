/*
 * Runs an import in stages the caller calls in order: readFile loads the CSV while the cards load,
 * chooseFormat or readMapFile picks and prepares the column format, makePlan builds the plan
 * against the cards, and apply writes it and appends to the log. The table, cards, format, plan
 * and result are members shared between stages; makePlan dereferences m_format, so a format must
 * have been chosen first. Each stage returns false with m_error set to a translated message, and
 * m_cancelled set when the user stopped through progress.
 */
#include "ImportSession.h"

#include "DataSetError.h"
#include "Database.h"
#include "MappedCsvFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <future>

ImportSession::ImportSession(Database& db, std::function<QString(const QString&)> traduci)
    : m_db(db), m_traduci(std::move(traduci))
{
}

// The message is a header naming the file, then the problem text with detail put in only where the
// text has %1; it returns false so callers can return it directly.
bool ImportSession::fail(const QString& key, const QString& detail)
{
    QString text = tr_(key).trimmed();
    if (text.contains(QLatin1String("%1")))
        text = text.arg(detail);
    m_error = tr_(QStringLiteral("[CSV_ERR_FILE]")).trimmed().arg(QDir::toNativeSeparators(m_path)) +
              QLatin1Char('\n') + text;
    return false;
}

QString ImportSession::mappingFile() const
{
    return QFileInfo(m_db.fileName()).dir().filePath(QStringLiteral("csvmap.ini"));
}

QString ImportSession::logFile() const
{
    return QFileInfo(m_db.fileName()).dir().filePath(QStringLiteral("sorvena_import.log"));
}

bool ImportSession::readFile(const QString& path)
{
    m_path = path;
    m_cancelled = false;
    m_error.clear();
    // The file is read on a second thread while this one reads the cards: each takes about as long
    // as the other on a large cellar. The database and the progress stay on this thread.
    std::atomic<qint64> done{0}, total{0};
    std::atomic<bool> stop{false};
    CsvReader reader;
    if (m_progress)
        reader.setProgress([&](qint64 d, qint64 t) {
            done = d;
            total = t;
            return !stop.load();
        });
    // The task captures locals by reference; the wait loop below keeps them alive until the
    // reading ends.
    std::future<bool> reading = std::async(std::launch::async, [&] { return reader.readFile(path, m_table); });
    m_cardsRead = false;
    // A load failure is kept quiet here: m_cardsRead stays false, so makePlan reads the cards
    // again and reports the error.
    try {
        m_cards.load(m_db);
        m_cardsRead = true;
    } catch (const DataSetError&) {
        // Told by the plan, which reads them again.
    }
    // Polls every 50 ms, passing the reader's latest counts to progress.
    while (reading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (m_progress && !m_progress(done, total))
            stop = true;
    // Cancellation is told apart from other read problems; the problem line fills the message's
    // %1.
    if (!reading.get()) {
        m_cancelled = reader.problem() == CsvReader::Problem::Cancelled;
        return fail(CsvReader::problemKey(reader.problem()), QString::number(reader.problemLine()));
    }
    return true;
}

bool ImportSession::chooseFormat(CsvFormat::Kind kind, const QVector<int>& mapping)
{
    const QStringList& header = m_table.header;
    // Journal exports are refused before any format is tried.
    if (CsvFormat::isJournalHeader(header))
        return fail(QStringLiteral("[CSV_ERR_GIORNALE]"));
    if (!mapping.isEmpty())
        kind = CsvFormat::Kind::Mapped;
    // Auto tries recognition and falls back to Mapped when no format recognises the header.
    if (kind == CsvFormat::Kind::Auto) {
        m_format = CsvFormat::recognise(header);
        if (!m_format)
            kind = CsvFormat::Kind::Mapped;
    }
    if (kind != CsvFormat::Kind::Auto) {
        m_format = CsvFormat::create(kind);
        if (kind != CsvFormat::Kind::Mapped && !m_format->recognises(header))
            return fail(QStringLiteral("[CSV_ERR_NON_E_FORMATO]"), tr_(m_format->nameKey()));
    }
    if (auto* mapped = dynamic_cast<MappedCsvFormat*>(m_format.get())) {
        // Mapping chosen in order: the one passed in, the one kept for this header, then a
        // suggested one.
        QVector<int> m = mapping;
        if (m.isEmpty())
            m = MappedCsvFormat::kept(mappingFile(), header);
        if (m.isEmpty())
            m = MappedCsvFormat::suggest(header);
        mapped->setMapping(m);
    }
    m_format->prepare(header);
    // Without a description column no new card could be created, so the format is refused.
    if (!m_format->given().value(CsvFormat::cards().indexOf(QStringLiteral("Descrizione"))))
        return fail(QStringLiteral("[CSV_ERR_SENZA_DESCRIZIONE]"));
    return true;
}

bool ImportSession::readMapFile(const QString& path)
{
    QVector<int> mapping;
    QString detail;
    if (!MappedCsvFormat::readMapFile(path, m_table.header, mapping, detail))
        return fail(QStringLiteral("[CSV_ERR_MAPPA]"), detail);
    return chooseFormat(CsvFormat::Kind::Mapped, mapping);
}

bool ImportSession::makePlan(CardMatcher::By by)
{
    m_error.clear();
    m_cancelled = false;
    try {
        // Cards read with the file are used once; planning again (another matching) reads them anew,
        // as other programs may have changed them meanwhile.
        if (!std::exchange(m_cardsRead, false))
            m_cards.load(m_db);
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT \"Ricarico\" FROM \"Configurazione\""));
        // No configuration row gives a mark-up of 1.0.
        m_plan.setDefaultMarkup(q.next() ? q.value(0).toDouble() : 1.0);
    } catch (const DataSetError& e) {
        m_error = e.message();
        return false;
    }
    ImportPlan::Progress progress;
    if (m_progress)
        progress = [this](int done, int total) { return m_progress(done, total); };
    if (!m_plan.build(m_table, *m_format, m_cards, by, progress)) {
        m_cancelled = true;
        m_error = tr_(QStringLiteral("[CSV_ANNULLATO]")).trimmed();
        return false;
    }
    return true;
}

bool ImportSession::apply(const QDate& today, const QDateTime& now)
{
    m_error.clear();
    m_cancelled = false;
    ImportApplier applier(m_db);
    applier.setToday(today);
    applier.setTranslator(m_traduci);
    if (m_progress)
        applier.setProgress([this](int done, int total) { return m_progress(done, total); });
    try {
        m_result = applier.apply(m_plan);
    } catch (const DataSetError& e) {
        // The result is cleared so the log and counters never show figures of a failed apply.
        m_result = ImportApplier::Result();
        m_error =
            tr_(QStringLiteral("[CSV_ERR_IMPORTA]")).trimmed() + QLatin1Char('\n') + e.message().trimmed();
        return false;
    }
    if (m_result.cancelled) {
        m_cancelled = true;
        m_error = tr_(QStringLiteral("[CSV_ANNULLATO]")).trimmed();
        return false;
    }
    // The mapping is kept only after a successful import.
    if (m_format && m_format->kind() == CsvFormat::Kind::Mapped)
        if (auto* mapped = dynamic_cast<MappedCsvFormat*>(m_format.get()))
            MappedCsvFormat::keep(mappingFile(), m_table.header, mapped->mapping());
    writeLog(now);
    return true;
}

QString ImportSession::summary() const
{
    const ImportPlan::Counts k = m_plan.counts();
    return tr_(QStringLiteral("[CSV_RIEPILOGO]"))
        .trimmed()
        .arg(k.added)
        .arg(k.updated)
        .arg(k.unchanged)
        .arg(k.skipped)
        .arg(k.errors);
}

QString ImportSession::reasonText(const ImportPlan::Row& row) const
{
    // An action the user chose as Skip gets its own reason instead of the computed one.
    if (row.action == ImportPlan::Action::Skip && row.computed != ImportPlan::Action::Skip)
        return tr_(QStringLiteral("[CSV_MOTIVO_SALTATA]")).trimmed();
    QString text = tr_(row.reasonKey).trimmed();
    if (!text.contains(QLatin1String("%1")))
        return text;
    // Lists of columns come as stored names; the user reads them as the card list titles them.
    QString arg = row.reasonArg;
    // Only these two reasons carry column lists; names with a caption key are replaced by the
    // translated caption.
    if (row.reasonKey == QLatin1String("[CSV_MOTIVO_AGGIORNA]") ||
        row.reasonKey == QLatin1String("[CSV_MOTIVO_CELLE]")) {
        QStringList names = arg.split(QStringLiteral(", "));
        for (QString& name : names) {
            const int c = CsvFormat::cards().indexOf(name);
            if (c >= 0 && !CsvFormat::cards().fields[c].captionKey.isEmpty())
                name = tr_(CsvFormat::cards().fields[c].captionKey).trimmed();
        }
        arg = names.join(QStringLiteral(", "));
    }
    return text.arg(arg);
}

QString ImportSession::problemsText(const ImportPlan::Row& row) const
{
    QStringList parts;
    const TableDef& t = CsvFormat::cards();
    for (const ImportPlan::CellProblem& p : row.problems)
        parts << (t.fields[p.column].captionKey.isEmpty() ? t.fields[p.column].name
                                                          : tr_(t.fields[p.column].captionKey).trimmed()) +
                     QStringLiteral(": ") + tr_(p.key).trimmed();
    return parts.join(QStringLiteral("; "));
}

void ImportSession::writeLog(const QDateTime& now)
{
    QFile log(logFile());
    // A log that cannot be opened is silently skipped; the import has already been written.
    if (!log.open(QIODevice::Append | QIODevice::Text))
        return;
    QStringList lines;
    lines << QStringLiteral("==== %1  %2 (%3)")
                 .arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QDir::toNativeSeparators(m_path),
                      m_format ? tr_(m_format->nameKey()).trimmed() : QString());
    lines << summary();
    for (const ImportPlan::Row& row : m_plan.rows()) {
        // Only skipped and error rows are listed; the summary counts the others.
        if (row.action != ImportPlan::Action::Skip && row.action != ImportPlan::Action::Error)
            continue;
        QString line = tr_(QStringLiteral("[CSV_LOG_RIGA]")).trimmed().arg(row.line) + QStringLiteral(": ") +
                       tr_(ImportPlan::actionKey(row.action)).trimmed() + QStringLiteral(" - ") +
                       reasonText(row);
        if (!row.problems.isEmpty())
            line += QStringLiteral(" (") + problemsText(row) + QLatin1Char(')');
        lines << line;
    }
    // The journal has no column for a note: the movements of this import are listed here.
    if (!m_result.movementLines.isEmpty()) {
        lines << tr_(QStringLiteral("[CSV_LOG_MOVIMENTI]")).trimmed().arg(m_result.movements);
        lines << m_result.movementLines;
    }
    log.write((lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")).toUtf8());
}
