/*
 * Makes the guests' wine list into a static web page and its QR code. read fetches the list wines
 * with bottles, sorted by type, region and description. html relies on that order: it starts a
 * section whenever the type changes and a list whenever the region changes. write makes the folder
 * and writes index.html, and when an address is given it also writes qr.png and then qr.svg. It
 * stops at the first error and returns that error. qrSvg draws the same QR symbol as one SVG path.
 */
#include "WineListPage.h"

#include "AtomicFile.h"
#include "BarcodeSymbol.h"
#include "Database.h"
#include "ReportFormat.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>

namespace {

QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// A key the language file lacks stays out of the page rather than showing in brackets.
QString words(const WineListPage::Translate& translate, const char* key)
{
    const QString k = QString::fromLatin1(key);
    // Without a translator the key comes back unchanged, so every text from words is then empty.
    const QString t = translate ? translate(k) : k;
    return t == k ? QString() : t;
}

// The style sheet goes inside the page, so index.html needs no file beside it.
const char* const kStyle =
    "body{margin:0;background:#faf7f2;color:#222;font:16px/1.45 Georgia,'DejaVu Serif',serif}"
    "main{max-width:44em;margin:0 auto;padding:1em}"
    "h1{color:#6d1a2a;font-size:1.8em;margin:.2em 0}"
    "h2{color:#6d1a2a;border-bottom:2px solid #6d1a2a;margin:1.4em 0 .3em;font-size:1.35em}"
    "h3{color:#5a5a5a;font-size:1.05em;margin:1em 0 .2em;font-style:italic}"
    "ul{list-style:none;margin:0;padding:0}"
    "li{display:flex;flex-wrap:wrap;justify-content:space-between;padding:.45em 0;border-bottom:1px solid "
    "#e4ddd2}"
    ".wine{flex:1 1 16em}.name{font-weight:bold}.maker{display:block;color:#5a5a5a;font-size:.9em}"
    ".prices{text-align:right;white-space:nowrap;margin-left:1em}.prices "
    "span{display:inline-block;min-width:5em}"
    ".head{color:#5a5a5a;font-size:.8em}.note{color:#5a5a5a;font-style:italic}"
    "footer{margin-top:2em;color:#5a5a5a;font-size:.85em;word-break:break-all}";

} // namespace

QVector<WineListPage::Wine> WineListPage::read(Database& db)
{
    QVector<Wine> wines;
    // The printed list's order (type, region, description) by the columns' own collation; an empty
    // text sorts as a missing one, as everywhere in the program.
    db.forEachRow(
        QStringLiteral("SELECT Tipologia, Regione, Descrizione, Anno, Produttore, Zona, Prezzo_Ven, "
                       "Prezzo_Bic FROM Schede WHERE Incarta <> 0 AND Quantita > 0 "
                       "ORDER BY NULLIF(Tipologia, ''), NULLIF(Regione, ''), NULLIF(Descrizione, ''), ID"),
        [&](const QVariant* v, int) {
            // Columns are taken by their SELECT position. A NULL price reads as 0, which html
            // treats as no price.
            wines.append(Wine{v[0].toString(), v[1].toString(), v[2].toString(), v[3].toString(),
                              v[4].toString(), v[5].toString(), v[6].toDouble(), v[7].toDouble()});
        });
    return wines;
}

QString WineListPage::html(const QVector<Wine>& wines, const Translate& translate, const QLocale& locale,
                           const QString& url)
{
    const QString title = words(translate, "[REP_CARTA_VINI]");
    const QString bottle = words(translate, "[REP_BOTTIGLIA]");
    const QString glass = words(translate, "[BICCHIERE]");
    QString out;
    // The page language is the locale's first subtag, so "en-US" gives "en". The title fills both
    // the title tag and the h1 heading.
    out += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n<meta charset=\"utf-8\"/>\n"
                          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
                          "<title>%2</title>\n<style>%3</style>\n</head>\n<body>\n<main>\n<h1>%2</h1>\n")
               .arg(esc(locale.bcp47Name().section(QLatin1Char('-'), 0, 0)), esc(title),
                    QString::fromLatin1(kStyle));
    const QString note = words(translate, "[REP_PREZZI_IN]");
    if (!note.isEmpty())
        out += QStringLiteral("<p class=\"note\">%1</p>\n").arg(esc(note));
    // Tracks whether a list is open, so the last one is closed at the end; with no wines nothing
    // is opened.
    bool open = false;
    QString type, region;
    for (int i = 0; i < wines.size(); ++i) {
        const Wine& w = wines[i];
        // i == 0 forces a first section even when the first type is empty and equals the initial
        // type.
        const bool newType = i == 0 || w.tipologia != type;
        // A new region under the same type closes the list and opens a new h3. A new type always
        // gets its own h3, even when the region is unchanged.
        if (newType || w.regione != region) {
            if (open)
                out += QStringLiteral("</ul>\n");
            if (newType) {
                // Every section but the first closes the one before it.
                if (i > 0)
                    out += QStringLiteral("</section>\n");
                out += QStringLiteral("<section>\n<h2>%1</h2>\n").arg(esc(w.tipologia));
            }
            out += QStringLiteral("<h3>%1</h3>\n<ul>\n").arg(esc(w.regione));
            open = true;
            type = w.tipologia;
            region = w.regione;
        }
        // Producer and zone are joined as "Producer · Zone"; when one is missing the other stands
        // alone.
        QString maker = w.produttore;
        if (!w.zona.isEmpty())
            maker += (maker.isEmpty() ? QString() : QStringLiteral(" · ")) + w.zona;
        out +=
            QStringLiteral("<li><span class=\"wine\"><span class=\"name\">%1</span>").arg(esc(w.descrizione));
        if (!w.anno.isEmpty())
            out += QStringLiteral(" %1").arg(esc(w.anno));
        if (!maker.isEmpty())
            out += QStringLiteral("<span class=\"maker\">%1</span>").arg(esc(maker));
        out += QStringLiteral("</span><span class=\"prices\">");
        // A zero price is left out, so a wine may show only its glass price, or neither price.
        if (w.bottle != 0)
            out += QStringLiteral("<span><span class=\"head\">%1</span> %2</span>")
                       .arg(esc(bottle),
                            esc(ReportFormat::formatNumber(w.bottle, QStringLiteral("0.00"), locale)));
        if (w.glass != 0)
            out += QStringLiteral(" <span><span class=\"head\">%1</span> %2</span>")
                       .arg(esc(glass),
                            esc(ReportFormat::formatNumber(w.glass, QStringLiteral("0.00"), locale)));
        out += QStringLiteral("</span></li>\n");
    }
    if (open)
        out += QStringLiteral("</ul>\n</section>\n");
    // With no address there is no footer.
    if (!url.isEmpty())
        out += QStringLiteral("<footer>%1</footer>\n").arg(esc(url));
    out += QStringLiteral("</main>\n</body>\n</html>\n");
    return out;
}

QByteArray WineListPage::qrSvg(const QString& url)
{
    const BarcodeSymbol symbol = BarcodeSymbol::encode(ReportObject::Symbology::QrCode, url, false);
    if (!symbol.isValid())
        return QByteArray();
    // The viewBox uses the symbol's own units, and the printed size is half of those numbers in
    // millimetres: a width of 50 gives 25mm.
    const QSizeF size = symbol.size();
    QByteArray svg =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 %1 %2\" "
            "width=\"%3mm\" height=\"%4mm\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n"
            "<path fill=\"#000\" d=\"")
            .arg(size.width())
            .arg(size.height())
            .arg(size.width() / 2)
            .arg(size.height() / 2)
            .toUtf8();
    // Every bar becomes a closed rectangle subpath of the same path element.
    for (const QRectF& r : symbol.bars())
        svg +=
            QStringLiteral("M%1 %2h%3v%4h-%3z").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toUtf8();
    svg += "\"/>\n</svg>\n";
    return svg;
}

QString WineListPage::write(const QVector<Wine>& wines, const Translate& translate, const QLocale& locale,
                            const QString& url, const QString& folder)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        return QStringLiteral("Cannot make the folder %1.").arg(QDir::toNativeSeparators(folder));
    const QDir dir(folder);
    QString error = AtomicFile::write(dir.filePath(QStringLiteral("index.html")),
                                      html(wines, translate, locale, url).toUtf8());
    // A failed page stops everything. Without an address no QR files are written.
    if (!error.isEmpty() || url.isEmpty())
        return error;
    // Encoded again here so an unusable address can be reported with its problem text; qrSvg only
    // returns empty.
    const BarcodeSymbol symbol = BarcodeSymbol::encode(ReportObject::Symbology::QrCode, url, false);
    if (!symbol.isValid())
        return QStringLiteral("The address cannot be made into a QR code: %1.")
            .arg(BarcodeSymbol::problemText(symbol.problem()));
    // Ten pixels a module: sharp when printed on a table card, small as a file.
    const QSize pixels = (symbol.size() * 5).toSize();
    QImage image(pixels, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        symbol.draw(painter, QRectF(QPointF(0, 0), QSizeF(pixels)), Qt::black, QFont(), url);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is built in memory so AtomicFile can write it in one piece.
    image.save(&buffer, "PNG");
    error = AtomicFile::write(dir.filePath(QStringLiteral("qr.png")), png);
    // qr.svg is written only after qr.png succeeds; the first error is what comes back.
    if (error.isEmpty())
        error = AtomicFile::write(dir.filePath(QStringLiteral("qr.svg")), qrSvg(url));
    return error;
}
