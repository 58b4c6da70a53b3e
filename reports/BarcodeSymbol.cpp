#include "BarcodeSymbol.h"

#include <QPainter>
#include <QPen>
#include <zint.h>

#include <algorithm>
#include <memory>

namespace {

// libzint's largest QR symbol holds under 3,000 bytes; a longer value is refused before encoding so that
// a template with a huge value costs nothing.
constexpr int kMaxValueBytes = 4000;

struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};
using SymbolPtr = std::unique_ptr<zint_symbol, SymbolDeleter>;

bool allDigits(const QString& v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What libzint is asked for: EAN values are checked here for the length each symbology takes, since
// libzint would quietly turn an eight-digit value into an EAN-13.
BarcodeSymbol::Problem prepare(ReportObject::Symbology symbology, const QString& value, int* zintSymbology,
                               QByteArray* bytes)
{
    if (value.isEmpty())
        return BarcodeSymbol::Problem::Empty;
    *bytes = value.toUtf8();
    if (bytes->size() > kMaxValueBytes)
        return BarcodeSymbol::Problem::TooLong;
    switch (symbology) {
    case ReportObject::Symbology::Ean13:
    case ReportObject::Symbology::Ean8: {
        const bool ean13 = symbology == ReportObject::Symbology::Ean13;
        if (!allDigits(value))
            return BarcodeSymbol::Problem::NotDigits;
        const int full = ean13 ? 13 : 8;
        if (value.size() == full)
            *zintSymbology = BARCODE_EANX_CHK;
        else if (value.size() == full - 1)
            *zintSymbology = BARCODE_EANX;
        else
            return BarcodeSymbol::Problem::WrongLength;
        return BarcodeSymbol::Problem::None;
    }
    case ReportObject::Symbology::Code128:
        // Code 128 reaches letters beyond ASCII only through a shift that many scanners ignore, turning
        // "è" into "h": such a value is refused rather than printed to be misread.
        if (std::any_of(bytes->begin(), bytes->end(), [](char c) { return c & 0x80; }))
            return BarcodeSymbol::Problem::BadCharacter;
        *zintSymbology = BARCODE_CODE128;
        return BarcodeSymbol::Problem::None;
    case ReportObject::Symbology::QrCode:
        *zintSymbology = BARCODE_QRCODE;
        return BarcodeSymbol::Problem::None;
    }
    return BarcodeSymbol::Problem::Other;
}

BarcodeSymbol::Problem fromZint(int code)
{
    switch (code) {
    case ZINT_ERROR_TOO_LONG:
        return BarcodeSymbol::Problem::TooLong;
    case ZINT_ERROR_INVALID_CHECK:
        return BarcodeSymbol::Problem::WrongCheckDigit;
    case ZINT_ERROR_INVALID_DATA:
        return BarcodeSymbol::Problem::BadCharacter;
    default:
        return BarcodeSymbol::Problem::Other;
    }
}

SymbolPtr encodeZint(ReportObject::Symbology symbology, const QString& value, bool humanReadable,
                     BarcodeSymbol::Problem* problem, QString* detail)
{
    int zintSymbology = 0;
    QByteArray bytes;
    *problem = prepare(symbology, value, &zintSymbology, &bytes);
    if (*problem != BarcodeSymbol::Problem::None)
        return nullptr;
    SymbolPtr s(ZBarcode_Create());
    if (!s) {
        *problem = BarcodeSymbol::Problem::Other;
        return nullptr;
    }
    s->symbology = zintSymbology;
    s->input_mode = UNICODE_MODE;
    s->show_hrt = humanReadable ? 1 : 0;
    // The quiet zones readers need around the symbol belong to it, so a symbol drawn edge to edge in
    // its box still reads: ten modules beside Code 128, four around QR (EAN brings its own).
    if (zintSymbology == BARCODE_CODE128) {
        s->whitespace_width = 10;
    } else if (zintSymbology == BARCODE_QRCODE) {
        s->whitespace_width = 4;
        s->whitespace_height = 4;
    }
    // A QR code with letters beyond ASCII says it holds UTF-8: readers (phones among them) then show
    // the accents and the euro sign as written, where libzint's own choice of a Latin code page is
    // read by many as Windows-1252.
    if (zintSymbology == BARCODE_QRCODE &&
        std::any_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }))
        s->eci = 26;
    const int rc = ZBarcode_Encode(s.get(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   int(bytes.size()));
    if (rc >= ZINT_ERROR) {
        *problem = fromZint(rc);
        *detail = QString::fromUtf8(s->errtxt);
        return nullptr;
    }
    return s;
}

} // namespace

BarcodeSymbol::Problem BarcodeSymbol::check(ReportObject::Symbology symbology, const QString& value)
{
    Problem problem = Problem::None;
    QString detail;
    encodeZint(symbology, value, false, &problem, &detail);
    return problem;
}

BarcodeSymbol BarcodeSymbol::encode(ReportObject::Symbology symbology, const QString& value,
                                    bool humanReadable)
{
    BarcodeSymbol result;
    SymbolPtr s = encodeZint(symbology, value, humanReadable, &result.m_problem, &result.m_detail);
    if (!s)
        return result;
    if (ZBarcode_Buffer_Vector(s.get(), 0) >= ZINT_ERROR || !s->vector) {
        result.m_problem = Problem::Other;
        result.m_detail = QString::fromUtf8(s->errtxt);
        return result;
    }
    result.m_twoDimensional = symbology == ReportObject::Symbology::QrCode;
    result.m_size = QSizeF(s->vector->width, s->vector->height);
    for (const zint_vector_rect* r = s->vector->rectangles; r; r = r->next)
        if (r->colour <= 0 || r->colour == 7) // foreground; white rectangles only mark gaps
            result.m_bars.append(QRectF(r->x, r->y, r->width, r->height));
    for (const zint_vector_string* t = s->vector->strings; t; t = t->next)
        result.m_labels.append(Label{QPointF(t->x, t->y), t->fsize, t->halign,
                                     QString::fromUtf8(reinterpret_cast<const char*>(t->text))});
    return result;
}

void BarcodeSymbol::draw(QPainter& painter, const QRectF& box, const QColor& color, const QFont& font,
                         const QString& value) const
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    painter.save();
    if (!isValid() || m_size.width() <= 0 || m_size.height() <= 0) {
        QPen pen(Qt::gray);
        pen.setWidthF(std::max(1.0, std::min(box.width(), box.height()) / 100.0));
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(box);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.bottomLeft(), box.topRight());
        if (!value.isEmpty()) {
            QFont f = font;
            f.setPixelSize(int(std::clamp(box.height() / 5.0, 1.0, 400.0)));
            painter.setFont(f);
            painter.setPen(color);
            painter.fillRect(
                QRectF(box.left(), box.center().y() - box.height() / 8, box.width(), box.height() / 4),
                Qt::white);
            painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine,
                             QFontMetricsF(f).elidedText(value, Qt::ElideRight, box.width()));
        }
        painter.restore();
        return;
    }
    double sx = box.width() / m_size.width();
    double sy = box.height() / m_size.height();
    QPointF origin = box.topLeft();
    if (m_twoDimensional) {
        sx = sy = std::min(sx, sy);
        origin += QPointF((box.width() - m_size.width() * sx) / 2, (box.height() - m_size.height() * sy) / 2);
    }
    // Texts keep their proportions: scaled by the smaller of the two factors, and the bars above them
    // end where the text line begins.
    const double ts = std::min(sx, sy);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QRectF& r : m_bars)
        painter.drawRect(
            QRectF(origin.x() + r.x() * sx, origin.y() + r.y() * sy, r.width() * sx, r.height() * sy));
    if (!m_labels.isEmpty()) {
        painter.setPen(color);
        for (const Label& l : m_labels) {
            QFont f = font;
            // The object's own font where the line has room for it, never taller than the line.
            const double room = l.size * sy * 0.8;
            f.setPixelSize(std::max(1, int(std::max(l.size * ts * 0.75, std::min(double(font.pixelSize()), room)))));
            painter.setFont(f);
            const QFontMetricsF fm(f);
            const double w = fm.horizontalAdvance(l.text);
            double x = origin.x() + l.position.x() * sx;
            if (l.align == 0)
                x -= w / 2;
            else if (l.align == 2)
                x -= w;
            // libzint's baseline sits at the text's foot; keep the text inside the box.
            const double y = std::min(origin.y() + l.position.y() * sy, box.bottom()) - fm.descent();
            painter.drawText(QPointF(x, y), l.text);
        }
    }
    painter.restore();
}

QString BarcodeSymbol::problemKey(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::Empty:
        return QStringLiteral("[BARCODE_EMPTY]");
    case Problem::NotDigits:
        return QStringLiteral("[BARCODE_NOT_DIGITS]");
    case Problem::WrongLength:
        return QStringLiteral("[BARCODE_WRONG_LENGTH]");
    case Problem::WrongCheckDigit:
        return QStringLiteral("[BARCODE_WRONG_CHECK]");
    case Problem::BadCharacter:
        return QStringLiteral("[BARCODE_BAD_CHARACTER]");
    case Problem::TooLong:
        return QStringLiteral("[BARCODE_TOO_LONG]");
    case Problem::Other:
        break;
    }
    return QStringLiteral("[BARCODE_OTHER]");
}

QString BarcodeSymbol::problemText(Problem problem)
{
    switch (problem) {
    case Problem::None:
        return QString();
    case Problem::Empty:
        return QStringLiteral("the value is empty");
    case Problem::NotDigits:
        return QStringLiteral("an EAN code holds digits only");
    case Problem::WrongLength:
        return QStringLiteral("an EAN-13 code has 12 or 13 digits, an EAN-8 code 7 or 8");
    case Problem::WrongCheckDigit:
        return QStringLiteral("the check digit is wrong");
    case Problem::BadCharacter:
        return QStringLiteral("the value holds a character this kind of barcode cannot show");
    case Problem::TooLong:
        return QStringLiteral("the value is too long for this kind of barcode");
    case Problem::Other:
        break;
    }
    return QStringLiteral("the barcode cannot be made");
}

QString BarcodeSymbol::symbologyName(ReportObject::Symbology symbology)
{
    switch (symbology) {
    case ReportObject::Symbology::Code128:
        return QStringLiteral("code128");
    case ReportObject::Symbology::Ean13:
        return QStringLiteral("ean13");
    case ReportObject::Symbology::Ean8:
        return QStringLiteral("ean8");
    case ReportObject::Symbology::QrCode:
        return QStringLiteral("qr");
    }
    return QStringLiteral("code128");
}

bool BarcodeSymbol::symbologyFromName(QStringView name, ReportObject::Symbology* symbology)
{
    for (auto s : {ReportObject::Symbology::Code128, ReportObject::Symbology::Ean13,
                   ReportObject::Symbology::Ean8, ReportObject::Symbology::QrCode}) {
        if (name == symbologyName(s)) {
            *symbology = s;
            return true;
        }
    }
    return false;
}
