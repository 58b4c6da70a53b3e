#include "ReportPainter.h"

#include "BarcodeSymbol.h"
#include "ReportFonts.h"
#include "ReportTextRun.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <vector>

namespace {

// Everything is drawn in hundredths of a millimetre (see paintPage), so widths come ten times over.
QPen pen(const ReportObject& o)
{
    if (o.frameWidth <= 0)
        return QPen(Qt::NoPen);
    QPen p(o.frameColor);
    p.setWidthF(o.frameWidth * 10.0);
    p.setCapStyle(Qt::SquareCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

void drawFrame(QPainter& painter, const ReportObject& o, const QRectF& r)
{
    if (!o.frameSides || o.frameWidth <= 0)
        return;
    painter.setPen(pen(o));
    if (o.frameSides & ReportObject::FrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (o.frameSides & ReportObject::FrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
    if (o.frameSides & ReportObject::FrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (o.frameSides & ReportObject::FrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
}

// Measures of one font, kept while a page is drawn.
struct TextMetrics
{
    explicit TextMetrics(const QFont& font) : fm(font), advances(0x250, -1.0) {}

    // The text's width from its characters' own advances: a bound that kerning only ever narrows by a
    // little, found without shaping the text.
    double roughWidth(const QString& text)
    {
        double w = 0;
        for (const QChar c : text) {
            const ushort u = c.unicode();
            if (u < advances.size()) {
                double& a = advances[u];
                if (a < 0)
                    a = fm.horizontalAdvance(c);
                w += a;
            } else {
                w += fm.horizontalAdvance(c);
            }
        }
        return w;
    }

    QFontMetricsF fm;
    std::vector<double> advances;
};

// A text without wrapping, on one line, that fits its box goes out as glyphs where the painter's layout
// places them, gathered with the rest of its row (see ReportTextRun), or else as the painter's layout
// places it; one that is wider than its box ends in an ellipsis rather than being cut in the middle of
// a letter.
void drawText(QPainter& painter, const ReportObject& o, const PreparedItem& item, const QFont& font,
              QHash<int, TextMetrics>& metrics, ReportTextRun& run)
{
    const QRectF r = ReportFonts::textRect(item.rect);
    const int flags = ReportFonts::flags(o);
    auto it = metrics.find(item.object);
    if (it == metrics.end())
        it = metrics.insert(item.object, TextMetrics(font));
    TextMetrics& m = it.value();
    const QFontMetricsF& fm = m.fm;
    // Only what the box can show is laid out: a value of megabytes costs what a full cell costs.
    const QString shown = ReportFonts::visiblePart(item.text, r.size(), fm, o.wordWrap);
    if (o.wordWrap || o.hAlign == ReportObject::HAlign::Justify || shown.contains(QLatin1Char('\n')) ||
        shown.contains(QLatin1Char('\r')) || shown.contains(QLatin1Char('\t'))) {
        run.flush();
        painter.drawText(r, flags, shown);
        return;
    }
    const double height = fm.ascent() + fm.descent();
    if (height > r.height() + 0.5) {
        run.flush();
        painter.drawText(r, flags, shown);
        return;
    }
    auto baseline = [&] {
        if (o.vAlign == ReportObject::VAlign::Center)
            return r.top() + (r.height() - height) / 2 + fm.ascent();
        if (o.vAlign == ReportObject::VAlign::Bottom)
            return r.bottom() - height + fm.ascent();
        return r.top() + fm.ascent();
    };
    // A text that fits joins the glyphs of its row; figures are not kerned, so their width is the sum
    // of their advances and they need no shaping of their own.
    const double fitted = run.measure(font, shown, ReportTextRun::figuresOnly(shown));
    if (fitted >= 0 && fitted <= r.width()) {
        double x = r.left();
        if (o.hAlign == ReportObject::HAlign::Right)
            x = r.right() - fitted;
        else if (o.hAlign == ReportObject::HAlign::Center)
            x = r.left() + (r.width() - fitted) / 2;
        run.add(QPointF(x, baseline()));
        return;
    }
    run.flush();
    const double rough = m.roughWidth(shown);
    if (rough * 1.02 + 1.0 < r.width()) {
        if (o.hAlign == ReportObject::HAlign::Left) {
            painter.drawText(QPointF(r.left(), baseline()), shown);
        } else if (ReportTextRun::figuresOnly(shown)) {
            // Figures are not kerned: their width is the sum of their advances, and the cell is placed
            // without a layout of its own, as a left-aligned one is.
            const double x = o.hAlign == ReportObject::HAlign::Right ? r.right() - rough
                                                                     : r.left() + (r.width() - rough) / 2;
            painter.drawText(QPointF(x, baseline()), shown);
        } else {
            painter.drawText(r, flags, shown);
        }
        return;
    }
    QString text = shown;
    double width = fm.horizontalAdvance(text);
    if (width > r.width()) {
        text = fm.elidedText(text, Qt::ElideRight, r.width());
        width = fm.horizontalAdvance(text);
    }
    double x = r.left();
    if (o.hAlign == ReportObject::HAlign::Right)
        x = r.right() - width;
    else if (o.hAlign == ReportObject::HAlign::Center)
        x = r.left() + (r.width() - width) / 2;
    painter.drawText(QPointF(x, baseline()), text);
}

} // namespace

void ReportPainter::useTenthsOfMillimetre(QPainter& painter, double dpi)
{
    const double scale = dpi / 254.0;
    painter.setTransform(QTransform::fromScale(scale, scale));
}

void ReportPainter::paintPage(QPainter& painter, const PreparedReport& report, int page)
{
    if (page < 0 || page >= report.pages.size())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // One scale for everything, hundredths of a millimetre, as fonts are sized in them: texts, lines and
    // frames in a row then need no change of transform between them. Fonts and pens change only when
    // they differ: every state change costs a PDF its own operators, and a list has thousands of cells.
    painter.setTransform(QTransform::fromScale(0.1, 0.1) * painter.transform());
    int fontObject = -1;
    bool textPen = false;
    QColor textColor;
    QHash<int, QFont> fonts;
    QHash<int, TextMetrics> metrics;
    ReportTextRun run(painter);
    for (const PreparedItem& item : report.pages[page].items) {
        const ReportObject& o = report.object(item);
        const QRectF r(item.rect.x() * 10.0, item.rect.y() * 10.0, item.rect.width() * 10.0,
                       item.rect.height() * 10.0);
        switch (o.kind) {
        case ReportObject::Kind::Text: {
            if (o.fillColor.isValid()) {
                run.flush();
                painter.fillRect(r, o.fillColor);
            }
            if (!item.text.isEmpty()) {
                if (fontObject != item.object) {
                    auto it = fonts.find(item.object);
                    if (it == fonts.end())
                        it = fonts.insert(item.object, ReportFonts::font(o));
                    painter.setFont(it.value());
                    fontObject = item.object;
                }
                if (!textPen || textColor != o.textColor) {
                    run.flush();
                    painter.setPen(o.textColor);
                    textPen = true;
                    textColor = o.textColor;
                }
                drawText(painter, o, item, fonts.value(item.object), metrics, run);
            }
            if (o.frameSides && o.frameWidth > 0) {
                run.flush();
                drawFrame(painter, o, r);
                textPen = false;
            }
            break;
        }
        case ReportObject::Kind::Line:
            run.flush();
            painter.setPen(pen(o));
            textPen = false;
            painter.drawLine(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
            break;
        case ReportObject::Kind::Shape: {
            run.flush();
            painter.setPen(pen(o));
            textPen = false;
            painter.setBrush(o.fillColor.isValid() ? QBrush(o.fillColor) : QBrush(Qt::NoBrush));
            switch (o.shape) {
            case ReportObject::Shape::Rectangle:
                painter.drawRect(r);
                break;
            case ReportObject::Shape::RoundedRectangle: {
                const double radius = std::min(300.0, std::min(r.width(), r.height()) / 4.0);
                painter.drawRoundedRect(r, radius, radius);
                break;
            }
            case ReportObject::Shape::Ellipse:
                painter.drawEllipse(r);
                break;
            }
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case ReportObject::Kind::Barcode: {
            run.flush();
            if (o.fillColor.isValid())
                painter.fillRect(r, o.fillColor);
            auto it = fonts.find(item.object);
            if (it == fonts.end())
                it = fonts.insert(item.object, ReportFonts::font(o));
            BarcodeSymbol::encode(o.symbology, item.text, o.humanReadable)
                .draw(painter, r, o.textColor, it.value(), item.text);
            fontObject = -1;
            textPen = false;
            drawFrame(painter, o, r);
            break;
        }
        case ReportObject::Kind::Picture: {
            run.flush();
            const QImage image = report.picture(item.object);
            if (!image.isNull() && r.width() > 0 && r.height() > 0) {
                QSizeF s = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - s.width()) / 2,
                                    r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
                painter.drawImage(target, image);
            }
            drawFrame(painter, o, r);
            textPen = false;
            break;
        }
        }
    }
    run.flush();
    painter.restore();
}
