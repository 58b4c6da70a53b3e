/*
 * Implements the move, reverse, stats and count commands, which work on an existing cellar. Each
 * command copies its arguments and lets CellarPlace::take see them first, stopping with status 2
 * if that fails. It then parses the rest and returns 2 with a usage text on bad input. Next it
 * builds a Cellar, which loads translations and opens the tables, and does its work in a try block
 * where a DataSetError becomes a message on err and status 1. User-facing messages come from
 * bracketed keys passed through the cellar's translator.
 */
#include "OperationsCommands.h"

#include "CardTag.h"
#include "BuiltInFiles.h"
#include "CellarData.h"
#include "CellarPlace.h"
#include "CellarSchema.h"
#include "CountFile.h"
#include "DataSetError.h"
#include "MovementReasons.h"
#include "MovementReversal.h"
#include "Statistics.h"
#include "StatisticsTable.h"
#include "StockTake.h"
#include "StockMovement.h"
#include "Translator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QSqlQuery>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

namespace {

const char* const kMoveUsage =
    "usage: sorvena-tool move DIR (--load|--unload) CODE QUANTITY [--reason R] [--note N] [--price P]\n"
    "                        [--server CONNECTION]\n";
const char* const kReverseUsage = "usage: sorvena-tool reverse DIR JOURNAL_ID [--server CONNECTION]\n";
const char* const kCountUsage = "usage: sorvena-tool count DIR FILE [--post] [--server CONNECTION]\n";
const char* const kStatsUsage =
    "usage: sorvena-tool stats DIR [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
    "       [--by month|quarter|year|reason|type|region|producer|supplier] [--csv OUT] [--server CONNECTION]\n";

std::string s(const QString& text)
{
    return text.toStdString();
}

// The cellar's own language when it has one, English otherwise; the cellar then speaks through it.
class Cellar
{
public:
    // A failed translation load is swallowed, so the cellar still opens with whatever the
    // translator holds. The lambda captures this, so a Cellar must stay at the address where it
    // was built. Because m_translator is declared before m_data, it is built first and outlives
    // it.
    Cellar(const QDir& dir, const CellarPlace& place) : m_dir(dir), m_place(place)
    {
        try {
            const QString active = dir.filePath(QStringLiteral("language.ini"));
            m_translator.load(QFileInfo::exists(active)
                                  ? active
                                  : BuiltInFiles::languageFileFor(QLocale(QLocale::English)));
        } catch (const std::exception&) {
        }
        m_data.setTranslator([this](const QString& text) { return m_translator.traduci(text).trimmed(); });
    }
    // Connects m_data to the place and opens its tables. On a DataSetError it prints the place's
    // description of the folder with the message and returns false, so callers exit with status 1.
    bool open(std::ostream& err)
    {
        try {
            m_place.connect(m_data, m_dir);
            m_data.openTables();
        } catch (const DataSetError& e) {
            err << "sorvena-tool: " << s(m_place.describe(m_dir)) << ": " << s(e.message()) << "\n";
            return false;
        }
        return true;
    }
    CellarData& data() { return m_data; }
    QString tr(const QString& key) const { return m_data.traduci(key); }

private:
    Translator m_translator;
    CellarData m_data;
    QDir m_dir;
    CellarPlace m_place;
};

QString number(double value)
{
    return QLocale::c().toString(value, 'f', QLocale::FloatingPointShortest);
}

// Trims the text and parses it in the C locale, so a point is the decimal separator whatever the
// user's locale; returns whether the text was a number.
bool parseNumber(const QString& text, double& value)
{
    bool ok = false;
    value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

} // namespace

int moveCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    QStringList plain;
    int kind = -1; // 0 load, 1 unload
    QString reason, note, price;
    // A later --reason, --note or --price overrides an earlier one. One of these as the last word
    // has no value and is reported as an unknown option. Every other non-option word is
    // positional.
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--load") || a == QLatin1String("--unload")) {
            // Giving --load and --unload together, or either one twice, is a usage error.
            if (kind != -1) {
                err << kMoveUsage;
                return 2;
            }
            kind = a == QLatin1String("--load") ? 0 : 1;
        } else if ((a == QLatin1String("--reason") || a == QLatin1String("--note") ||
                    a == QLatin1String("--price")) &&
                   i + 1 < args.size()) {
            (a == QLatin1String("--reason") ? reason
             : a == QLatin1String("--note") ? note
                                            : price) = args[++i];
        } else if (a.startsWith(QLatin1String("--"))) {
            err << "sorvena-tool: unknown option " << s(a) << "\n" << kMoveUsage;
            return 2;
        } else {
            plain << a;
        }
    }
    double quantity = 0, priceValue = 0;
    // The positional words must be exactly DIR, CODE and QUANTITY, and one of --load or --unload
    // is required.
    if (kind == -1 || plain.size() != 3) {
        err << kMoveUsage;
        return 2;
    }
    // An empty text is skipped and leaves its value at 0, so an absent --price keeps priceValue at
    // 0 and is later ignored.
    for (const auto& [text, value] :
         {std::pair<QString, double*>{plain[2], &quantity}, {price, &priceValue}}) {
        if (!text.isEmpty() && !parseNumber(text, *value)) {
            err << "sorvena-tool: \"" << s(text) << "\" is no number\n" << kMoveUsage;
            return 2;
        }
    }
    Cellar cellar{QDir(plain[0]), place};
    if (!cellar.open(err))
        return 1;
    CellarData& data = cellar.data();
    const auto tell = [&err](const QString& text) {
        err << "sorvena-tool: " << s(text) << "\n";
        return 1;
    };
    try {
        const QStringList reasons = MovementReasons::load(data.DB());
        QString reasonKey;
        if (!reason.isEmpty()) {
            // The given reason is matched against the reasons stored in the database using
            // translated names. An empty key means no match, and the error then lists every
            // reason's display name.
            reasonKey = MovementReasons::resolve(reason, reasons,
                                                 [&data](const QString& t) { return data.traduci(t); });
            if (reasonKey.isEmpty()) {
                QStringList names;
                for (const QString& key : reasons)
                    names << MovementReasons::displayName(
                        key, [&data](const QString& t) { return data.traduci(t); });
                return tell(cellar.tr(QStringLiteral("[ERR_MOTIVO_SCONOSCIUTO]"))
                                .arg(reason, names.join(QStringLiteral(", "))));
            }
        }
        const QString code = plain[1];
        // A code that CardTag::parse turns into a nonzero value is looked up by card ID; any other
        // code is looked up by the Codice field.
        const qint64 tagged = CardTag::parse(code).value_or(0);
        DataSet& schede = data.Schede();
        const bool found = tagged ? schede.locate(QStringLiteral("ID"), tagged)
                                  : schede.locate(QStringLiteral("Codice"), code);
        if (!found)
            return tell(cellar.tr(QStringLiteral("[ERR_CODICE_SCONOSCIUTO]")).arg(code));
        // The window's boxes as a choice of the card fills them; a given price is the purchase price
        // of a load and the sale price of an unload.
        StockMovement::Boxes boxes{schede.asFloat(QStringLiteral("Prezzo_Acq")),
                                   schede.asFloat(QStringLiteral("Prezzo_Ven")), quantity};
        if (!price.isEmpty())
            (kind == 0 ? boxes.prAcq : boxes.prVen) = priceValue;
        StockMovement movement(data);
        // Each outcome other than Done ends with status 1 and a translated message; for
        // NotEnoughStock the message also appends movement.storedStock().
        switch (movement.make(kind == 0 ? StockMovement::Kind::Load : StockMovement::Kind::Unload, boxes,
                              MovementNote{reasonKey, note, 0})) {
        case StockMovement::Outcome::Done:
            break;
        case StockMovement::Outcome::NoQuantity:
            return tell(cellar.tr(QStringLiteral("[ERR_QUANTITA]")));
        case StockMovement::Outcome::NotEnoughStock:
            return tell(cellar.tr(QStringLiteral("[ERR_INSUFFICIENTI]")) + QLatin1Char(' ') +
                        cellar.tr(QStringLiteral("[ERR_GIACENZA_ORA]")) + QLatin1Char(' ') +
                        number(movement.storedStock()));
        case StockMovement::Outcome::CardGone:
            return tell(cellar.tr(QStringLiteral("[ERR_SCHEDA_SPARITA]")));
        }
        // Prints the new journal id, the card's Descrizione and its Quantita as Schede reports
        // them once make has returned.
        out << s(cellar.tr(QStringLiteral("[MOVIMENTO_REGISTRATO]"))
                     .arg(QString::number(movement.lastJournalId()),
                          schede.asString(QStringLiteral("Descrizione")),
                          number(schede.asFloat(QStringLiteral("Quantita")))))
            << "\n";
    } catch (const DataSetError& e) {
        return tell(e.message());
    }
    return 0;
}

int reverseCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    bool ok = false;
    // Exactly DIR and JOURNAL_ID must remain, and the id must parse as a positive integer; 0, -3
    // or 12a all give the usage text.
    const qint64 id = args.size() == 2 ? args[1].toLongLong(&ok) : 0;
    if (!ok || id <= 0) {
        err << kReverseUsage;
        return 2;
    }
    Cellar cellar{QDir(args[0]), place};
    if (!cellar.open(err))
        return 1;
    try {
        MovementReversal reversal(cellar.data());
        const MovementReversal::Outcome outcome = reversal.reverse(id);
        // Any outcome other than Done is explained by MovementReversal::message, which is handed
        // number as its formatter.
        if (outcome != MovementReversal::Outcome::Done) {
            err << "sorvena-tool: " << s(reversal.message(outcome, number)) << "\n";
            return 1;
        }
        out << s(cellar.tr(QStringLiteral("[STORNO_REGISTRATO]"))
                     .arg(QString::number(reversal.lastJournalId()), QString::number(id)))
            << "\n";
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << s(e.message()) << "\n";
        return 1;
    }
    return 0;
}

int statsCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    if (args.isEmpty()) {
        err << kStatsUsage;
        return 2;
    }
    QDate from, to;
    Statistics::Period period = Statistics::Period::Whole;
    Statistics::Split split = Statistics::Split::None;
    QString csvPath;
    // Options start after DIR and come in pairs. The value check runs before the name check, so
    // even an unknown last option is reported as wanting a value.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (i + 1 >= args.size()) {
            err << "sorvena-tool: " << s(a) << " wants a value\n" << kStatsUsage;
            return 2;
        }
        const QString v = args[++i];
        if (a == QLatin1String("--from") || a == QLatin1String("--to")) {
            const QDate d = QDate::fromString(v, Qt::ISODate);
            if (!d.isValid()) {
                err << "sorvena-tool: " << s(a) << " wants a day as YYYY-MM-DD, not \"" << s(v) << "\"\n";
                return 2;
            }
            (a == QLatin1String("--from") ? from : to) = d;
        } else if (a == QLatin1String("--by")) {
            // A --by name is tried as a period first, then as a split, so giving --by twice can
            // set one of each. A bound that is not given stays a null QDate.
            if (!Statistics::periodFromName(v, period) && !Statistics::splitFromName(v, split)) {
                err << "sorvena-tool: --by takes month, quarter, year, reason, type, region, producer or "
                       "supplier, not \""
                    << s(v) << "\"\n";
                return 2;
            }
        } else if (a == QLatin1String("--csv")) {
            csvPath = v;
        } else {
            err << "sorvena-tool: unknown option " << s(a) << "\n" << kStatsUsage;
            return 2;
        }
    }
    Cellar cellar{QDir(args[0]), place};
    if (!cellar.open(err))
        return 1;
    try {
        CellarData& data = cellar.data();
        const StatisticsTable table(Statistics::compute(data.DB(), from, to, period, split), split,
                                    [&data](const QString& t) { return data.traduci(t); });
        if (!csvPath.isEmpty()) {
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any earlier file intact; with --csv nothing goes to out.
            QSaveFile file(csvPath);
            if (!file.open(QIODevice::WriteOnly) || file.write(table.csv()) < 0 || !file.commit()) {
                err << "sorvena-tool: " << s(csvPath) << ": " << s(file.errorString()) << "\n";
                return 1;
            }
            return 0;
        }
        QVector<QStringList> rows{table.header()};
        rows += table.rows(QLocale::c());
        // Each column's width is its longest cell, header included. The first two columns are
        // left-justified and the rest right-justified, joined by two spaces and trimmed so no
        // trailing padding is printed.
        QVector<int> widths(rows.first().size(), 0);
        for (const QStringList& r : rows)
            for (int c = 0; c < r.size(); ++c)
                widths[c] = std::max(widths[c], int(r[c].size()));
        for (const QStringList& r : rows) {
            QStringList cells;
            for (int c = 0; c < r.size(); ++c)
                cells << (c < 2 ? r[c].leftJustified(widths[c]) : r[c].rightJustified(widths[c]));
            out << s(cells.join(QStringLiteral("  ")).trimmed()) << "\n";
        }
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << s(e.message()) << "\n";
        return 1;
    }
    return 0;
}

int countCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    // --post may appear anywhere; once it is removed, exactly DIR and FILE must remain.
    const bool post = args.contains(QStringLiteral("--post"));
    QStringList plain = args;
    plain.removeAll(QStringLiteral("--post"));
    if (plain.size() != 2) {
        err << kCountUsage;
        return 2;
    }
    // The count file is read in full before the cellar is opened, so an unreadable file fails
    // without touching the database.
    QFile file(plain[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "sorvena-tool: " << s(plain[1]) << ": " << s(file.errorString()) << "\n";
        return 1;
    }
    const QByteArray bytes = file.readAll();
    Cellar cellar{QDir(plain[0]), place};
    if (!cellar.open(err))
        return 1;
    CellarData& data = cellar.data();
    try {
        Database& db = data.DB();
        // The lookup returns every card ID matching a code, by ID for a nonzero tag and by Codice
        // otherwise, leaving CountFile to judge codes with none or several matches.
        const CountFile::Result counted = CountFile::read(bytes, [&db](const QString& code) {
            QVector<qint64> ids;
            const qint64 tagged = CardTag::parse(code).value_or(0);
            QSqlQuery q =
                tagged
                    ? db.exec(QStringLiteral("SELECT \"ID\" FROM \"Schede\" WHERE \"ID\" = ?"), {tagged})
                    : db.exec(QStringLiteral("SELECT \"ID\" FROM \"Schede\" WHERE \"Codice\" = ?"), {code});
            while (q.next())
                ids << q.value(0).toLongLong();
            return ids;
        });
        // When the file is not usable, every unknown code, duplicate and bad line is listed,
        // nothing is recorded and the status is 1.
        if (!counted.usable()) {
            for (const QString& code : counted.unknown)
                err << s(cellar.tr(QStringLiteral("[INV_SCONOSCIUTO]")).arg(code)) << "\n";
            for (const QString& code : counted.duplicates)
                err << s(cellar.tr(QStringLiteral("[INV_DOPPIO]")).arg(code)) << "\n";
            for (const QString& line : counted.badLines)
                err << s(cellar.tr(QStringLiteral("[INV_RIGA_ERRATA]")).arg(line)) << "\n";
            err << "sorvena-tool: " << s(cellar.tr(QStringLiteral("[INV_NULLA_REGISTRATO]"))) << "\n";
            return 1;
        }
        struct Row
        {
            qint64 card;
            QString code, description;
            double stock, count, price;
        };
        QVector<Row> rows;
        double totalDiff = 0, totalValue = 0;
        out << s(QStringList{
                   cellar.tr(QStringLiteral("[CODICE]")), cellar.tr(QStringLiteral("[DESCRIZIONE]")),
                   cellar.tr(QStringLiteral("[INV_GIACENZA]")), cellar.tr(QStringLiteral("[INV_CONTATE]")),
                   cellar.tr(QStringLiteral("[INV_DIFFERENZA]")), cellar.tr(QStringLiteral("[INV_VALORE]"))}
                     .join(QLatin1Char('\t')))
            << "\n";
        for (const CountFile::Entry& e : counted.entries) {
            QSqlQuery q =
                db.exec(QStringLiteral("SELECT \"Codice\", \"Descrizione\", COALESCE(\"Quantita\", 0), "
                                       "COALESCE(\"Prezzo_Acq\", 0) FROM \"Schede\" WHERE \"ID\" = ?"),
                        {e.cardId});
            // A card that can no longer be found by ID is skipped and left out of the totals and
            // of any posting.
            if (!q.next())
                continue;
            const Row r{e.cardId, q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble(),
                        e.count,  q.value(3).toDouble()};
            // Stock 12, a count of 10 and a purchase price of 4.5 give a difference of -2 and a
            // value of -9.00, and both are added to the totals row.
            const double diff = r.count - r.stock;
            totalDiff += diff;
            totalValue += diff * r.price;
            rows << r;
            out << s(QStringList{r.code, r.description, number(r.stock), number(r.count), number(diff),
                                 QLocale::c().toString(diff * r.price, 'f', 2)}
                         .join(QLatin1Char('\t')))
                << "\n";
        }
        out << s(QStringList{cellar.tr(QStringLiteral("[STAT_TOTALE]")), QString(), QString(), QString(),
                             number(totalDiff), QLocale::c().toString(totalValue, 'f', 2)}
                     .join(QLatin1Char('\t')))
            << "\n";
        // Without --post the command only reports and exits with 0.
        if (!post)
            return 0;
        // Each correction relative to the stock as stored when it is made, all in one transaction: a
        // sale since the file was read stays a sale, and is named.
        QVector<StockTake::Correction> corrections;
        for (const Row& r : rows)
            corrections.push_back({r.card, r.stock, r.count, r.code});
        const StockTake::Posting posting = StockTake::correct(data, corrections);
        for (const QString& code : posting.refused)
            err << "sorvena-tool: " << s(code) << ": " << s(cellar.tr(QStringLiteral("[ERR_INSUFFICIENTI]")))
                << "\n";
        for (const QString& code : posting.changedMeanwhile)
            err << "sorvena-tool: " << s(code) << ": " << s(cellar.tr(QStringLiteral("[INV_CAMBIATA]")))
                << "\n";
        out << s(cellar.tr(QStringLiteral("[INV_REGISTRATE]")).arg(posting.made)) << "\n";
        // Codes in posting.refused make the status 1; codes in changedMeanwhile are reported but
        // leave the status at 0.
        return posting.refused.isEmpty() ? 0 : 1;
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << s(e.message()) << "\n";
        return 1;
    }
}
