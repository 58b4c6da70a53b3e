/*
 * Writes an import plan into the cellar in one transaction. New rows are inserted as cards.
 * Updated rows are first checked against the card values the plan saw, then updated. Every nonzero
 * stock change also adds a movement to the journal. Statements are prepared once through a wrapper
 * that binds through SQLite directly on a local file or through a Qt query on a server, and
 * UPDATEs are cached by the set of columns they change. A failure rolls back and rethrows, and a
 * cancel from the progress callback rolls back and returns an empty result marked cancelled.
 */
#include "ImportApplier.h"

#include "CardValues.h"
#include "CsvFormat.h"
#include "DataSetError.h"
#include "Database.h"
#include "Record.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <sqlite3.h>

namespace {

// One statement of the import, prepared once and run for many rows: bound through the file's engine
// itself (Qt's binding costs more than the insert), or through the driver on a server.
class Statement
{
public:
    // A failed prepare throws DataSetError carrying the engine's own message.
    Statement(sqlite3* handle, const QString& sql) : m_handle(handle)
    {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_st, nullptr) != SQLITE_OK)
            fail();
    }
    Statement(QSqlDatabase server, const QString& sql) : m_query(std::make_unique<QSqlQuery>(server))
    {
        if (!m_query->prepare(sql))
            fail();
    }
    ~Statement() { sqlite3_finalize(m_st); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // i counts from 1.
    void bind(int i, const QVariant& v)
    {
        // Qt's positional binding counts from 0 and SQLite's from 1, hence i - 1 below.
        if (m_query) {
            // A yes/no goes as the number the column holds.
            m_query->bindValue(i - 1, v.typeId() == QMetaType::Bool ? QVariant(v.toInt()) : v);
            return;
        }
        switch (v.metaType().id()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(m_st, i);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(m_st, i, v.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            sqlite3_bind_int64(m_st, i, v.toLongLong());
            break;
        default: {
            // Other types, such as a string or a date, bind NULL when null, and otherwise bind
            // their text as UTF-8.
            if (v.isNull()) {
                sqlite3_bind_null(m_st, i);
                break;
            }
            const QByteArray b = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which is needed because b is
            // gone at the end of this branch.
            sqlite3_bind_text(m_st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        }
    }
    // Runs a statement that writes.
    void step()
    {
        if (m_query) {
            if (!m_query->exec())
                fail();
            return;
        }
        const int rc = sqlite3_step(m_st);
        // The statement is reset and its bindings cleared before the result is checked, so it is
        // ready for the next row even when the step failed. Any parameter not bound next time is
        // NULL.
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail();
    }
    // Runs a statement that reads one row; false when there is none. The row's values stay until done().
    bool read()
    {
        if (m_query) {
            if (!m_query->exec())
                fail();
            return m_query->next();
        }
        // Unlike step, this leaves the statement unreset, so value() can still read the row.
        // done() must follow before the next bind.
        const int rc = sqlite3_step(m_st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail();
        return rc == SQLITE_ROW;
    }
    QVariant value(int i) const
    {
        if (m_query)
            return m_query->value(i);
        switch (sqlite3_column_type(m_st, i)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(m_st, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(m_st, i);
        default:
            // Any other column type is taken as text: the bytes are fetched after the text pointer
            // and decoded as UTF-8.
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_st, i)),
                                     sqlite3_column_bytes(m_st, i));
        }
    }
    void done()
    {
        if (m_query)
            m_query->finish();
        else
            sqlite3_reset(m_st);
    }

private:
    [[noreturn]] void fail() const
    {
        // The message is the Qt driver's error on a server, or SQLite's last error on the handle.
        throw DataSetError(m_query ? m_query->lastError().text()
                                   : QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }

    sqlite3* m_handle = nullptr;
    sqlite3_stmt* m_st = nullptr;
    std::unique_ptr<QSqlQuery> m_query;
};

// Wraps a name in double quotes, the SQL form for an identifier such as "Quantita".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

ImportApplier::ImportApplier(Database& db) : m_db(db) {}

ImportApplier::Result ImportApplier::apply(const ImportPlan& plan)
{
    using Action = ImportPlan::Action;
    // Column indexes are looked up by name once. Field 0 is never bound in inserts or update sets,
    // since each loop over them starts at k = 1.
    const TableDef& t = CsvFormat::cards();
    const int n = int(t.fields.size());
    const int qty = t.indexOf(QStringLiteral("Quantita"));
    const int code = t.indexOf(QStringLiteral("Codice"));
    const int description = t.indexOf(QStringLiteral("Descrizione"));
    const int vintage = t.indexOf(QStringLiteral("Anno"));
    const int buy = t.indexOf(QStringLiteral("Prezzo_Acq"));
    const int sell = t.indexOf(QStringLiteral("Prezzo_Ven"));
    const int lastMove = t.indexOf(QStringLiteral("Ultimo_carico"));
    // Dates this import writes carry today's day at midnight.
    const QString today = Record::formatDayTime(m_today, QTime(0, 0));

    Result result;
    const bool server = m_db.isServer();
    // Either way the result is the same Statement type, built on the server connection or on the
    // local engine handle.
    const auto prepare = [this, server](const QString& sql) {
        return server ? std::make_unique<Statement>(m_db.connection(), sql)
                      : std::make_unique<Statement>(m_db.engine(), sql);
    };
    // One name and one placeholder for each field from 1 to n-1. For example, three fields give
    // two names and "?,?".
    QStringList names, marks;
    for (int k = 1; k < n; ++k) {
        names << quoted(t.fields[k].name);
        marks << QStringLiteral("?");
    }
    // The write lock first, so that nobody slips in between the check of a card and its update; on a
    // server each card read is locked instead, and one import runs at a time.
    if (server) {
        m_db.transaction();
    } else {
        m_db.beginWriting();
    }
    try {
        // Inside the try, so a failure here rolls the transaction back too.
        if (server)
            m_db.holdJob(Database::Job::Import);
        const auto insertCard = prepare(QStringLiteral("INSERT INTO \"Schede\" (%1) VALUES (%2)")
                                            .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        const auto insertMove = prepare(QStringLiteral(
            "INSERT INTO \"Giornale\" (\"Causale\", \"Data\", \"Codice\", \"Descrizione\", "
            "\"Anno\", \"Quantita\", \"Prezzo_acq\", \"Prezzo_ven\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // "ID" stands at position 0 and the names follow in field order, so value(k) lines up with
        // field k and seen[k].
        const auto readCard = prepare(QStringLiteral("SELECT %1 FROM \"Schede\" WHERE \"ID\" = ?%2")
                                          .arg(QStringLiteral("\"ID\",") + names.join(QLatin1Char(',')),
                                               server ? QStringLiteral(" FOR UPDATE") : QString()));
        // One prepared UPDATE for each pattern of set columns, keyed by the mask built below, so
        // rows that change the same columns share one statement.
        QHash<QByteArray, std::shared_ptr<Statement>> updates;

        auto move = [&](double change, const QVariant* card, const ImportPlan::Row& row) {
            Statement& s = *insertMove;
            s.bind(1, change > 0 ? QStringLiteral("C") : QStringLiteral("S"));
            s.bind(2, today);
            s.bind(3, card[code]);
            s.bind(4, card[description]);
            s.bind(5, card[vintage]);
            s.bind(6, change);
            s.bind(7, card[buy]);
            s.bind(8, card[sell]);
            s.step();
            ++result.movements;
            result.movementLines << QStringLiteral("%1\t%2\t%3\t%4")
                                        .arg(row.line)
                                        .arg(change > 0 ? QStringLiteral("C") : QStringLiteral("S"))
                                        .arg(change)
                                        .arg(card[description].toString());
        };

        const QVector<ImportPlan::Row>& rows = plan.rows();
        QVector<QVariant> after(n);
        for (int r = 0; r < rows.size(); ++r) {
            // The callback is asked at rows 0, 1024, 2048 and so on (r & 1023 is 0). A false
            // answer undoes everything written so far.
            if (m_progress && (r & 1023) == 0 && !m_progress(r, int(rows.size()))) {
                m_db.rollback();
                result = Result();
                result.cancelled = true;
                return result;
            }
            const ImportPlan::Row& row = rows[r];
            if (row.action == Action::New) {
                const double change = plan.stockChange(row);
                QVector<QVariant> v = row.values;
                // A missing quantity is stored as 0. The last-move date defaults to today only
                // when stock moves and the row gives none.
                if (v[qty].isNull())
                    v[qty] = 0.0;
                if (change != 0.0 && v[lastMove].isNull())
                    v[lastMove] = today;
                Statement& s = *insertCard;
                // Placeholder k takes field k, in the order of names.
                for (int k = 1; k < n; ++k)
                    s.bind(k, v[k]);
                s.step();
                ++result.added;
                if (change != 0.0)
                    move(change, v.constData(), row);
            } else if (row.action == Action::Update) {
                // seen is the card as the plan read it. A card that no longer exists makes read()
                // false, which counts as changed too.
                QVector<QVariant> seen(n);
                for (int k = 0; k < n; ++k)
                    seen[k] = plan.cards().value(row.card, k);
                // The card as it is now must be the card the plan was made against.
                Statement& read = *readCard;
                read.bind(1, qlonglong(plan.cards().cardId(row.card)));
                bool same = read.read();
                for (int k = 0; same && k < n; ++k)
                    same = CardValues::same(t.fields[k], read.value(k), seen[k]);
                // Resets the read so the next card can bind its ID.
                read.done();
                if (!same)
                    throw DataSetError(tr_(QStringLiteral("   [CSV_ERR_CAMBIATA]   "))
                                           .arg(row.line)
                                           .arg(seen[description].toString()));
                const double change = plan.stockChange(row);
                // One character per field, '1' where the row sets that column. The quantity is
                // never set but moved by the change, and one more character records the stamp.
                // With five fields, field 2 changed and a stamp, the key is "00100s".
                QByteArray mask(n, '0');
                QStringList sets;
                for (int k = 1; k < n; ++k)
                    if (row.changed.value(k) && k != qty) {
                        mask[k] = '1';
                        sets << quoted(t.fields[k].name) + QStringLiteral(" = ?");
                    }
                // Today's date is stamped only when stock moves and the row does not set that date
                // itself.
                const bool stamp = change != 0.0 && mask[lastMove] == '0';
                if (stamp)
                    sets << quoted(t.fields[lastMove].name) + QStringLiteral(" = ?");
                // The binding order below follows this: the changed columns in field order, the
                // stamp, the change, then the ID.
                sets << QStringLiteral("\"Quantita\" = \"Quantita\" + ?");
                mask += stamp ? "s" : "-";
                auto it = updates.find(mask);
                if (it == updates.end()) {
                    it = updates.insert(mask,
                                        prepare(QStringLiteral("UPDATE \"Schede\" SET %1 WHERE \"ID\" = ?")
                                                    .arg(sets.join(QStringLiteral(", ")))));
                }
                Statement& s = *it.value();
                int i = 1;
                for (int k = 1; k < n; ++k) {
                    // after is the card as it will be, for the journal: the row's value where it
                    // changes, else the seen one. The quantity keeps its seen value.
                    after[k] = row.changed.value(k) && k != qty ? row.values[k] : seen[k];
                    if (mask[k] == '1')
                        s.bind(i++, row.values[k]);
                }
                if (stamp) {
                    s.bind(i++, today);
                    after[lastMove] = today;
                }
                // The stock moves by the difference, on top of what the card holds.
                s.bind(i++, change);
                // The ID fills the last placeholder, in the WHERE clause.
                s.bind(i, qlonglong(plan.cards().cardId(row.card)));
                s.step();
                ++result.updated;
                if (change != 0.0)
                    move(change, after.constData(), row);
            }
        }
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    // The last call reports every row done. Its answer is ignored, since the commit has already
    // happened.
    if (m_progress)
        m_progress(int(plan.rows().size()), int(plan.rows().size()));
    return result;
}
