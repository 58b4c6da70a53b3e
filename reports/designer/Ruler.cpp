/*
 * Draws a millimetre ruler for the page view. setGeometryOfPage stores where the paper's 0 mm lies
 * and the zoom, then asks for a repaint. paintEvent turns those two values into ticks and
 * centimetre labels over the widget's visible length, and thins the marks out at small zoom.
 */
#include "Ruler.h"

#include <QPainter>
#include <cmath>

Ruler::Ruler(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), m_orientation(orientation)
{
    if (m_orientation == Qt::Horizontal)
        setFixedHeight(kThickness);
    else
        setFixedWidth(kThickness);
}

void Ruler::setGeometryOfPage(int origin, double scale)
{
    m_origin = origin;
    m_scale = scale;
    update();
}

QSize Ruler::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(200, kThickness) : QSize(kThickness, 200);
}

void Ruler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    QFont f = font();
    f.setPixelSize(9);
    painter.setFont(f);
    const bool horizontal = m_orientation == Qt::Horizontal;
    const int length = horizontal ? width() : height();
    const double perMm = m_scale * 10.0;
    // Thin the marks out when they would crowd together.
    const int every = perMm >= 3 ? 1 : (perMm * 5 >= 3 ? 5 : 10);
    // These are the millimetres at pixel 0 and at the far end; origin is negative once the page is
    // scrolled. For example, origin -50 and perMm 10 give first 5.
    const int first = int(std::floor(-m_origin / perMm));
    const int last = int(std::ceil((length - m_origin) / perMm));
    // Rounds first toward zero onto a multiple of every (7 becomes 5, -7 becomes -5), so each mark
    // lands on a multiple of the step.
    for (int mm = first - first % every; mm <= last; mm += every) {
        const int at = m_origin + int(std::lround(mm * perMm));
        // The length of the tick: near full for each centimetre, half for each 5 mm, a quarter
        // otherwise. A negative mm still gives a remainder of 0 on a multiple.
        const int tick = mm % 10 == 0 ? kThickness - 4 : (mm % 5 == 0 ? kThickness / 2 : kThickness / 4);
        if (horizontal)
            painter.drawLine(at, kThickness - tick, at, kThickness - 1);
        else
            painter.drawLine(kThickness - tick, at, kThickness - 1, at);
        // Labels in centimetres go on every centimetre when a centimetre spans at least 18 px, and
        // otherwise only every 5 cm so they do not overlap.
        if (mm % 10 == 0 && (perMm * 10 >= 18 || mm % 50 == 0)) {
            const QString label = QString::number(mm / 10);
            if (horizontal)
                painter.drawText(at + 2, 9, label);
            else
                painter.drawText(1, at + 10, label);
        }
    }
    // Closes the ruler with a line along its edge next to the page.
    painter.drawLine(horizontal ? QLine(0, kThickness - 1, width(), kThickness - 1)
                                : QLine(kThickness - 1, 0, kThickness - 1, height()));
}
