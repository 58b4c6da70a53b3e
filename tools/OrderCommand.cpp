/*
 * Runs the "orders" command for purchase orders built from the reorder list. CellarPlace first
 * takes its own options off the arguments, then the cellar in DIR is opened with the folder's
 * translations and a PurchaseOrders is set up on it. What follows DIR chooses one action: list the
 * proposal and the open orders, save the proposal, receive a quantity on an order line, or export
 * one order. Any error raised on the way is caught at the end, printed as one line and turned into
 * exit status 1.
 */
#include "OrderCommand.h"

#include "AtomicFile.h"
#include "CellarData.h"
#include "CellarPlace.h"
#include "CellarSchema.h"
#include "DataSetError.h"
#include "PurchaseOrders.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "Translator.h"

#include <QDir>
#include <QFileInfo>
#include <exception>

namespace {

const char* const kUsage = "usage: sorvena-tool orders DIR [--save | --receive LINE QTY | --export ORDER "
                           "OUT] [--server CONNECTION]\n";

// Prints one block per order with its lines under it; an order whose id is 0 shows as "(new)" and
// an empty supplier as "no supplier".
void list(const QVector<PurchaseOrders::Order>& orders, const char* what, std::ostream& out)
{
    out << what << ":\n";
    for (const PurchaseOrders::Order& o : orders) {
        out << "  order " << (o.id ? QString::number(o.id).toStdString() : std::string("(new)")) << ", "
            << (o.supplier.isEmpty() ? std::string("no supplier") : o.supplier.toStdString()) << ", "
            << o.date.toString(Qt::ISODate).toStdString() << "\n";
        for (const PurchaseOrders::Line& l : o.lines)
            out << "    line " << l.id << ": " << l.descrizione.toStdString() << " " << l.anno.toStdString()
                << ", ordered " << l.quantity << ", received " << l.received << "\n";
    }
}

} // namespace

// The arguments are copied because place.take removes the options it recognises from the list it
// is given.
int ordersCommand(const QStringList& given, std::ostream& out, std::ostream& err)
{
    QStringList args = given;
    CellarPlace place;
    if (!place.take(args, err))
        return 2;
    if (args.isEmpty()) {
        err << kUsage;
        return 1;
    }
    // Absolute and ending in a slash, so file names such as language.ini can be appended to it
    // directly.
    const QString percorso = QDir(args.first()).absolutePath() + QLatin1Char('/');
    const QStringList rest = args.mid(1);
    try {
        // Called inside the try, so any exception it raises is reported by the catch blocks below.
        place.requireCellar(QDir(args.first()));
        Translator translator;
        // The language file is optional; without it the translator is used unloaded.
        if (QFileInfo::exists(percorso + QStringLiteral("language.ini")))
            translator.load(percorso + QStringLiteral("language.ini"));
        const auto translate = [&translator](const QString& t) { return translator.traduci(t); };
        CellarData data;
        data.setTranslator(translate);
        place.connect(data, QDir(percorso));
        data.openTables();
        PurchaseOrders orders(data);
        // The order tables must exist before propose, openOrders, save, receive or load read or
        // write them.
        orders.ensureTables();
        if (rest.isEmpty()) {
            list(orders.propose(), "Proposed by the reorder list", out);
            list(orders.openOrders(), "Open orders", out);
        } else if (rest == QStringList{QStringLiteral("--save")}) {
            for (const PurchaseOrders::Order& o : orders.propose())
                out << "Saved order " << orders.save(o) << "\n";
        } else if (rest.size() == 3 && rest[0] == QLatin1String("--receive")) {
            // Both numbers must parse; for example "--receive 12 abc" fails on the quantity and
            // nothing is received.
            bool okLine = false, okQty = false;
            const qint64 line = rest[1].toLongLong(&okLine);
            const double quantity = rest[2].toDouble(&okQty);
            if (!okLine || !okQty) {
                err << "sorvena-tool: --receive wants a line number and a quantity\n" << kUsage;
                return 1;
            }
            // Every case returns, so control reaches the final return 0 only for a value outside
            // these five.
            switch (orders.receive(line, quantity)) {
            case PurchaseOrders::Receipt::Done:
                out << "Received " << quantity << " of line " << line << "\n";
                return 0;
            case PurchaseOrders::Receipt::NothingOpen:
                err << "sorvena-tool: line " << line << " is received in full already\n";
                return 1;
            case PurchaseOrders::Receipt::MoreThanOpen:
                err << "sorvena-tool: line " << line << " has fewer bottles open than " << quantity << "\n";
                return 1;
            case PurchaseOrders::Receipt::NoQuantity:
                err << "sorvena-tool: the quantity must be more than zero\n";
                return 1;
            case PurchaseOrders::Receipt::CardGone:
                err << "sorvena-tool: the card of line " << line << " was deleted\n";
                return 1;
            }
        } else if (rest.size() == 3 && rest[0] == QLatin1String("--export")) {
            // The order number is not checked: text that is not a number becomes 0 and is passed
            // to load as it is.
            const PurchaseOrders::Order order = orders.load(rest[1].toLongLong());
            const QString file = rest[2];
            // The extension is compared without case, so "order.CSV" gets the CSV; any other name,
            // such as "order.txt", gets a PDF.
            if (file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
                // AtomicFile::write returns an error text, empty on success; a non-empty one is
                // rethrown as a ReportError so it is reported like the other errors.
                const QString error = AtomicFile::write(file, PurchaseOrders::csv(order));
                if (!error.isEmpty())
                    throw ReportError(error);
            } else {
                ReportExport::writePdf(PurchaseOrders::print(order, translate), file);
            }
            out << "Wrote order " << order.id << " to " << QDir::toNativeSeparators(file).toStdString()
                << "\n";
        } else {
            err << kUsage;
            return 1;
        }
    } catch (const ReportError& e) {
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    } catch (const DataSetError& e) {
        err << "sorvena-tool: " << e.message().toStdString() << "\n";
        return 1;
    } catch (const std::exception& e) {
        err << "sorvena-tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
