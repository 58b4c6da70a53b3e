/*
 * Paints each command picture with QPainter onto a transparent 32 by 32 pixmap with antialiasing,
 * one switch case per Picture value. Shapes used by several pictures, such as alignment bars,
 * stacked boxes, the magnifier, the turning arrow and the lined sheet, are helpers that the cases
 * call with different arguments. Outlines use kInk, fills use kFill, and kStrong marks the part a
 * picture is about. No state is kept, so each call to icon paints the picture anew.
 */
#include "DesignerIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <iterator>

namespace {

const QColor kInk(0x30, 0x30, 0x30);
const QColor kFill(0xc8, 0xd8, 0xf0);
const QColor kStrong(0x3a, 0x6e, 0xa5);

// Two bars lined up on a guide: across (guide vertical at x) or down (guide horizontal at y).
void alignment(QPainter& p, bool across, double guide, int where)
{
    p.setPen(QPen(kInk, 2));
    if (across)
        p.drawLine(QPointF(guide, 3), QPointF(guide, 29));
    else
        p.drawLine(QPointF(3, guide), QPointF(29, guide));
    p.setPen(QPen(kInk, 1));
    p.setBrush(kFill);
    const double lengths[2] = {14, 22};
    for (int i = 0; i < 2; ++i) {
        const double length = lengths[i];
        // Negative where starts a bar at the guide, positive ends it there, zero centres it on it;
        // with guide 16 and length 22, centring gives start 5, so the bar spans 5 to 27.
        const double start = where < 0 ? guide : where > 0 ? guide - length : guide - length / 2;
        // The two lanes are at 7 and 18, each bar 7 thick, so the bars cover 7 to 14 and 18 to 25
        // across the guide.
        const double lane = 7 + i * 11;
        if (across)
            p.drawRect(QRectF(start, lane, length, 7));
        else
            p.drawRect(QRectF(lane, start, 7, length));
    }
}

// Two boxes, one in front of the other; front tells which one is drawn strong.
void layers(QPainter& p, bool frontStrong)
{
    p.setPen(QPen(kInk, 1));
    // The box drawn second, at 12,14, lies over the first; Front makes that upper box strong and
    // the one behind it white, and Back reverses the two.
    p.setBrush(frontStrong ? QColor(Qt::white) : kStrong);
    p.drawRect(QRectF(4, 4, 16, 14));
    p.setBrush(frontStrong ? kStrong : QColor(Qt::white));
    p.drawRect(QRectF(12, 14, 16, 14));
}

void magnifier(QPainter& p, const QString& sign)
{
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(13, 13), 9, 9);
    p.drawLine(QPointF(20, 20), QPointF(29, 29));
    QFont f = p.font();
    f.setPixelSize(14);
    f.setBold(true);
    p.setFont(f);
    // The 18 pixel square matches the lens circle (centre 13,13, radius 9), so the sign sits
    // centred in the lens.
    p.drawText(QRectF(4, 4, 18, 18), Qt::AlignCenter, sign);
}

void turnArrow(QPainter& p, bool back)
{
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    // Every x for back is mirrored about x = 16 (6 and 26, 20 and 12, 24 and 8), so Undo and Redo
    // are the same curve and head turned left or right.
    path.moveTo(back ? 26 : 6, 24);
    path.cubicTo(back ? 26 : 6, 10, back ? 12 : 20, 8, back ? 8 : 24, 12);
    p.drawPath(path);
    p.setBrush(kInk);
    p.setPen(Qt::NoPen);
    const QPointF head[] = {back ? QPointF(3, 8) : QPointF(29, 8), back ? QPointF(12, 8) : QPointF(20, 8),
                            back ? QPointF(6, 17) : QPointF(26, 17)};
    p.drawPolygon(head, int(std::size(head)));
}

void sheet(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    // Lines run every 4 pixels from 4 below the top while above bottom minus 2, inset 3 from the
    // sides; for the sheet from y 3 to 22 that gives lines at 7, 11, 15 and 19.
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void draw(QPainter& p, DesignerIcons::Picture picture)
{
    using P = DesignerIcons::Picture;
    // This pen is the default for every case that does not set its own.
    p.setPen(QPen(kInk, 2.5));
    switch (picture) {
    case P::Select: {
        const QPointF arrow[] = {{9, 4}, {9, 26}, {14, 21}, {18, 29}, {22, 27}, {18, 19}, {25, 19}};
        p.setBrush(Qt::white);
        p.drawPolygon(arrow, int(std::size(arrow)));
        break;
    }
    case P::Text: {
        QFont f = p.font();
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        // The letter is centred in the whole 32 by 32 cell.
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case P::Line:
        p.drawLine(QPointF(5, 27), QPointF(27, 5));
        break;
    case P::Shape:
        p.setBrush(kFill);
        p.drawRect(QRectF(5, 8, 22, 16));
        break;
    case P::Image: {
        p.setBrush(QColor(0xf0, 0xf0, 0xf0));
        p.drawRect(QRectF(4, 6, 24, 20));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x4a, 0x8a, 0x3a));
        const QPointF hill[] = {{6, 24}, {14, 13}, {19, 19}, {22, 16}, {26, 24}};
        p.drawPolygon(hill, int(std::size(hill)));
        p.setBrush(QColor(0xe0, 0xa0, 0x20));
        p.drawEllipse(QPointF(22, 11), 2.5, 2.5);
        break;
    }
    case P::Barcode: {
        p.setPen(Qt::NoPen);
        p.setBrush(kInk);
        // Each pair is a bar's x and width; every bar is 22 high from y 5.
        const double bars[][2] = {{4, 2}, {7, 1}, {10, 3}, {15, 1}, {18, 2}, {22, 1}, {25, 3}};
        for (const auto& bar : bars)
            p.drawRect(QRectF(bar[0], 5, bar[1], 22));
        break;
    }
    case P::Undo:
    case P::Redo:
        // Undo passes back as true and gets the arrow turned left.
        turnArrow(p, picture == P::Undo);
        break;
    case P::Cut:
        p.setPen(QPen(kInk, 2));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(10, 4), QPointF(21, 21));
        p.drawLine(QPointF(22, 4), QPointF(11, 21));
        p.drawEllipse(QPointF(9, 25), 4, 4);
        p.drawEllipse(QPointF(23, 25), 4, 4);
        break;
    case P::Copy:
        sheet(p, QRectF(4, 3, 15, 19));
        sheet(p, QRectF(13, 10, 15, 19));
        break;
    case P::Paste:
        p.setPen(QPen(kInk, 1.5));
        p.setBrush(QColor(0xc8, 0xa0, 0x70));
        p.drawRoundedRect(QRectF(4, 5, 20, 24), 2, 2);
        p.setBrush(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRectF(9, 2, 10, 6));
        sheet(p, QRectF(14, 12, 14, 17));
        break;
    case P::AlignLeft:
        alignment(p, true, 5, -1);
        break;
    case P::AlignHCenter:
        alignment(p, true, 16, 0);
        break;
    case P::AlignRight:
        alignment(p, true, 27, 1);
        break;
    case P::AlignTop:
        alignment(p, false, 5, -1);
        break;
    case P::AlignVCenter:
        alignment(p, false, 16, 0);
        break;
    case P::AlignBottom:
        alignment(p, false, 27, 1);
        break;
    case P::SameWidth:
    case P::SameHeight:
    case P::SameSize: {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kFill);
        p.drawRect(QRectF(4, 12, 11, 16));
        p.drawRect(QRectF(18, 12, 11, 16));
        p.setPen(QPen(kStrong, 2));
        // A dimension line across the top with end ticks at 4 and 29 marks width for SameWidth and
        // SameSize; the upright line at x 1 marks height for SameHeight and SameSize.
        if (picture != P::SameHeight) {
            p.drawLine(QPointF(4, 6), QPointF(29, 6));
            p.drawLine(QPointF(4, 3), QPointF(4, 9));
            p.drawLine(QPointF(29, 3), QPointF(29, 9));
        }
        if (picture != P::SameWidth) {
            p.drawLine(QPointF(1, 12), QPointF(1, 28));
        }
        break;
    }
    case P::Front:
    case P::Back:
        layers(p, picture == P::Front);
        break;
    case P::ZoomIn:
        magnifier(p, QStringLiteral("+"));
        break;
    case P::ZoomOut:
        magnifier(p, QStringLiteral("-"));
        break;
    case P::ZoomActual:
        magnifier(p, QStringLiteral("1"));
        break;
    }
}

} // namespace

QIcon DesignerIcons::icon(Picture picture)
{
    QPixmap pixmap(32, 32);
    // The fill makes everything outside the drawn shapes transparent, since a new QPixmap's
    // content is undefined.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, picture);
    // Painting is ended before the pixmap becomes the icon.
    p.end();
    return QIcon(pixmap);
}
