#include "ImportApplier.h"

#include "CardValues.h"
#include "CsvFormat.h"
#include "DataSetError.h"
#include "Database.h"
#include "Record.h"

#include <QHash>
#include <memory>
#include <sqlite3.h>

namespace {

using Statement = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

class Engine
{
public:
    explicit Engine(sqlite3* handle) : m_handle(handle) {}

    Statement prepare(const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK)
            fail();
        return Statement(raw, sqlite3_finalize);
    }
    void run(const char* sql)
    {
        if (sqlite3_exec(m_handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }
    static void bind(sqlite3_stmt* s, int i, const QVariant& v)
    {
        switch (v.metaType().id()) {
        case QMetaType::UnknownType:
            sqlite3_bind_null(s, i);
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(s, i, v.toDouble());
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Bool:
            sqlite3_bind_int64(s, i, v.toLongLong());
            break;
        default: {
            if (v.isNull()) {
                sqlite3_bind_null(s, i);
                break;
            }
            const QByteArray b = v.toString().toUtf8();
            sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        }
    }
    void step(sqlite3_stmt* s)
    {
        const int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            fail();
    }
    [[noreturn]] void fail() { throw DataSetError(QString::fromUtf8(sqlite3_errmsg(m_handle))); }
    sqlite3* handle() const { return m_handle; }

private:
    sqlite3* m_handle;
};

QVariant columnValue(sqlite3_stmt* s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_NULL:
        return {};
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, i);
    default:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)),
                                 sqlite3_column_bytes(s, i));
    }
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

ImportApplier::ImportApplier(Database& db) : m_db(db) {}

ImportApplier::Result ImportApplier::apply(const ImportPlan& plan)
{
    using Action = ImportPlan::Action;
    const TableDef& t = CsvFormat::cards();
    const int n = int(t.fields.size());
    const int qty = t.indexOf(QStringLiteral("Quantita"));
    const int code = t.indexOf(QStringLiteral("Codice"));
    const int description = t.indexOf(QStringLiteral("Descrizione"));
    const int vintage = t.indexOf(QStringLiteral("Anno"));
    const int buy = t.indexOf(QStringLiteral("Prezzo_Acq"));
    const int sell = t.indexOf(QStringLiteral("Prezzo_Ven"));
    const int lastMove = t.indexOf(QStringLiteral("Ultimo_carico"));
    const QString today = Record::formatDayTime(m_today, QTime(0, 0));

    Result result;
    Engine engine(m_db.engine());
    QStringList names, marks;
    for (int k = 1; k < n; ++k) {
        names << quoted(t.fields[k].name);
        marks << QStringLiteral("?");
    }
    // The write lock first, so that nobody slips in between the check of a card and its update.
    engine.run("BEGIN IMMEDIATE");
    try {
        Statement insertCard =
            engine.prepare(QStringLiteral("INSERT INTO Schede (%1) VALUES (%2)")
                               .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        Statement insertMove =
            engine.prepare(QStringLiteral("INSERT INTO Giornale (Causale, Data, Codice, Descrizione, Anno, "
                                          "Quantita, Prezzo_acq, Prezzo_ven) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        Statement readCard = engine.prepare(QStringLiteral("SELECT %1 FROM Schede WHERE ID = ?")
                                                .arg(QStringLiteral("ID,") + names.join(QLatin1Char(','))));
        QHash<QByteArray, std::shared_ptr<sqlite3_stmt>> updates;

        auto move = [&](double change, const QVariant* card, const ImportPlan::Row& row) {
            sqlite3_stmt* s = insertMove.get();
            Engine::bind(s, 1, change > 0 ? QStringLiteral("C") : QStringLiteral("S"));
            Engine::bind(s, 2, today);
            Engine::bind(s, 3, card[code]);
            Engine::bind(s, 4, card[description]);
            Engine::bind(s, 5, card[vintage]);
            Engine::bind(s, 6, change);
            Engine::bind(s, 7, card[buy]);
            Engine::bind(s, 8, card[sell]);
            engine.step(s);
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
            if (m_progress && (r & 1023) == 0 && !m_progress(r, int(rows.size()))) {
                engine.run("ROLLBACK");
                result = Result();
                result.cancelled = true;
                return result;
            }
            const ImportPlan::Row& row = rows[r];
            if (row.action == Action::New) {
                const double change = plan.stockChange(row);
                QVector<QVariant> v = row.values;
                if (v[qty].isNull())
                    v[qty] = 0.0;
                if (change != 0.0 && v[lastMove].isNull())
                    v[lastMove] = today;
                sqlite3_stmt* s = insertCard.get();
                for (int k = 1; k < n; ++k)
                    Engine::bind(s, k, v[k]);
                engine.step(s);
                ++result.added;
                if (change != 0.0)
                    move(change, v.constData(), row);
            } else if (row.action == Action::Update) {
                QVector<QVariant> seen(n);
                for (int k = 0; k < n; ++k)
                    seen[k] = plan.cards().value(row.card, k);
                // The card as it is now must be the card the plan was made against.
                sqlite3_stmt* read = readCard.get();
                sqlite3_bind_int64(read, 1, plan.cards().cardId(row.card));
                bool same = sqlite3_step(read) == SQLITE_ROW;
                for (int k = 0; same && k < n; ++k)
                    same = CardValues::same(t.fields[k], columnValue(read, k), seen[k]);
                sqlite3_reset(read);
                if (!same)
                    throw DataSetError(tr_(QStringLiteral("   [CSV_ERR_CAMBIATA]   "))
                                           .arg(row.line)
                                           .arg(seen[description].toString()));
                const double change = plan.stockChange(row);
                QByteArray mask(n, '0');
                QStringList sets;
                for (int k = 1; k < n; ++k)
                    if (row.changed.value(k) && k != qty) {
                        mask[k] = '1';
                        sets << quoted(t.fields[k].name) + QStringLiteral(" = ?");
                    }
                const bool stamp = change != 0.0 && mask[lastMove] == '0';
                if (stamp)
                    sets << quoted(t.fields[lastMove].name) + QStringLiteral(" = ?");
                sets << QStringLiteral("\"Quantita\" = \"Quantita\" + ?");
                mask += stamp ? "s" : "-";
                auto it = updates.find(mask);
                if (it == updates.end()) {
                    Statement s = engine.prepare(QStringLiteral("UPDATE Schede SET %1 WHERE ID = ?")
                                                     .arg(sets.join(QStringLiteral(", "))));
                    it = updates.insert(mask, std::shared_ptr<sqlite3_stmt>(s.release(), sqlite3_finalize));
                }
                sqlite3_stmt* s = it.value().get();
                int i = 1;
                for (int k = 1; k < n; ++k) {
                    after[k] = row.changed.value(k) && k != qty ? row.values[k] : seen[k];
                    if (mask[k] == '1')
                        Engine::bind(s, i++, row.values[k]);
                }
                if (stamp) {
                    Engine::bind(s, i++, today);
                    after[lastMove] = today;
                }
                // The stock moves by the difference, on top of what the card holds.
                Engine::bind(s, i++, change);
                sqlite3_bind_int64(s, i, plan.cards().cardId(row.card));
                engine.step(s);
                ++result.updated;
                if (change != 0.0)
                    move(change, after.constData(), row);
            }
        }
        engine.run("COMMIT");
    } catch (...) {
        sqlite3_exec(engine.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (m_progress)
        m_progress(int(plan.rows().size()), int(plan.rows().size()));
    return result;
}
