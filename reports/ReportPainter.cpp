#include "ReportPainter.h"

#include "ReportFonts.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

namespace {

QPen pen(const ReportObject& o)
{
    if (o.frameWidth <= 0)
        return QPen(Qt::NoPen);
    QPen p(o.frameColor);
    p.setWidthF(o.frameWidth);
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
    QHash<int, QFont> fonts;
    for (const PreparedItem& item : report.pages[page].items) {
        const ReportObject& o = report.object(item);
        const QRectF r(item.rect.x(), item.rect.y(), item.rect.width(), item.rect.height());
        switch (o.kind) {
        case ReportObject::Kind::Text: {
            if (o.fillColor.isValid())
                painter.fillRect(r, o.fillColor);
            if (!item.text.isEmpty()) {
                auto it = fonts.find(item.object);
                if (it == fonts.end())
                    it = fonts.insert(item.object, ReportFonts::font(o));
                painter.save();
                painter.scale(0.1, 0.1);
                painter.setFont(it.value());
                painter.setPen(o.textColor);
                painter.drawText(ReportFonts::textRect(item.rect), ReportFonts::flags(o), item.text);
                painter.restore();
            }
            drawFrame(painter, o, r);
            break;
        }
        case ReportObject::Kind::Line:
            painter.setPen(pen(o));
            painter.drawLine(r.topLeft(), r.topLeft() + QPointF(r.width(), r.height()));
            break;
        case ReportObject::Kind::Shape: {
            painter.setPen(pen(o));
            painter.setBrush(o.fillColor.isValid() ? QBrush(o.fillColor) : QBrush(Qt::NoBrush));
            switch (o.shape) {
            case ReportObject::Shape::Rectangle:
                painter.drawRect(r);
                break;
            case ReportObject::Shape::RoundedRectangle: {
                const double radius = std::min(30.0, std::min(r.width(), r.height()) / 4.0);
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
        case ReportObject::Kind::Picture: {
            const QImage image = report.picture(item.object);
            if (!image.isNull() && r.width() > 0 && r.height() > 0) {
                QSizeF s = QSizeF(image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                const QRectF target(r.x() + (r.width() - s.width()) / 2,
                                    r.y() + (r.height() - s.height()) / 2, s.width(), s.height());
                painter.drawImage(target, image);
            }
            drawFrame(painter, o, r);
            break;
        }
        }
    }
    painter.restore();
}
