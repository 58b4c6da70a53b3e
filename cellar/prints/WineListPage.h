#pragma once

#include <QLocale>
#include <QString>
#include <QVector>
#include <functional>

class Database;

// The wine list for guests as a web page: a static HTML file with its style sheet inside, no script,
// the wines on the list that have bottles, grouped by type and region and priced as the printed wine
// list; beside it the QR code of the address where the user publishes it, as PNG and SVG.
class WineListPage
{
public:
    struct Wine
    {
        QString tipologia, regione, descrizione, anno, produttore, zona;
        double bottle = 0, glass = 0;
    };
    using Translate = std::function<QString(const QString&)>;

    // The wines of the list that have bottles, in the printed list's order.
    static QVector<Wine> read(Database& db);
    // The page; every text of the cards is escaped. url, when given, is named at the foot.
    static QString html(const QVector<Wine>& wines, const Translate& translate, const QLocale& locale,
                        const QString& url);
    // Writes index.html and, with an address, qr.png and qr.svg into folder (made when missing); each
    // file appears under its name only when complete. Returns the error, empty when all went well.
    static QString write(const QVector<Wine>& wines, const Translate& translate, const QLocale& locale,
                         const QString& url, const QString& folder);
    // The QR code of url as an SVG picture of squares.
    static QByteArray qrSvg(const QString& url);
};
