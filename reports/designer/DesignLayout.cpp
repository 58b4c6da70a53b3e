/*
 * Maps a page's bands and objects to designer coordinates. Bands stack down from the top of the
 * printable area, each under a caption strip kCaption high, and every other query derives from
 * bandRect. The hit tests search from the last band and object backwards, so a later object wins
 * where objects overlap.
 */
#include "DesignLayout.h"

#include <QLineF>
#include <algorithm>

QRect DesignLayout::bandRect(int band) const
{
    const QRect area = m_page.printableArea();
    int y = area.top();
    // Band i starts below the captions and heights of all earlier bands. With heights 50 and 80,
    // band 2 begins at area top + 3·kCaption + 130. An index past the end gives an empty rect
    // after the last band.
    for (int i = 0; i < band && i < m_page.bands.size(); ++i)
        y += kCaption + m_page.bands[i].height;
    const int height = band >= 0 && band < m_page.bands.size() ? m_page.bands[band].height : 0;
    return QRect(area.left(), y + kCaption, area.width(), height);
}

QRect DesignLayout::captionRect(int band) const
{
    const QRect r = bandRect(band);
    return QRect(r.left(), r.top() - kCaption, r.width(), kCaption);
}

QRect DesignLayout::objectRect(const ObjectRef& ref) const
{
    if (ref.band < 0 || ref.band >= m_page.bands.size() || ref.object < 0 ||
        ref.object >= m_page.bands[ref.band].objects.size())
        return QRect();
    return m_page.bands[ref.band].objects[ref.object].geometry.translated(bandRect(ref.band).topLeft());
}

QSize DesignLayout::extent() const
{
    const QSize paper = m_page.size();
    // QRect::bottom() lies one above the edge, hence the +1. With no bands, index -1 gives an
    // empty strip at the top. The size never falls below the paper and grows to hold outlying
    // objects plus the margin.
    int bottom = bandRect(int(m_page.bands.size()) - 1).bottom() + 1 + m_page.margins.bottom();
    int right = paper.width();
    for (int b = 0; b < m_page.bands.size(); ++b) {
        const QRect band = bandRect(b);
        for (const ReportObject& o : m_page.bands[b].objects) {
            const QRect r = o.geometry.translated(band.topLeft());
            right = std::max(right, r.right() + 1 + m_page.margins.right());
            bottom = std::max(bottom, r.bottom() + 1 + m_page.margins.bottom());
        }
    }
    return QSize(right, std::max(paper.height(), bottom));
}

int DesignLayout::bandAt(const QPoint& point) const
{
    for (int b = 0; b < m_page.bands.size(); ++b) {
        const QRect r = bandRect(b);
        // A band's caption strip counts as part of the band.
        if (point.y() >= r.top() - kCaption && point.y() < r.top() + r.height())
            return b;
    }
    return -1;
}

int DesignLayout::bandFootAt(const QPoint& point) const
{
    // When two lower edges lie within kGrip of the point, the later band is found first.
    for (int b = int(m_page.bands.size()) - 1; b >= 0; --b) {
        const QRect r = bandRect(b);
        const int foot = r.top() + r.height();
        if (std::abs(point.y() - foot) <= kGrip && point.x() >= r.left() && point.x() <= r.right())
            return b;
    }
    return -1;
}

bool DesignLayout::objectAt(const QPoint& point, int page, int tolerance, ObjectRef* ref) const
{
    for (int b = int(m_page.bands.size()) - 1; b >= 0; --b) {
        const QRect band = bandRect(b);
        const QList<ReportObject>& objects = m_page.bands[b].objects;
        for (int i = int(objects.size()) - 1; i >= 0; --i) {
            const QRect r = objects[i].geometry.translated(band.topLeft());
            bool hit = false;
            if (objects[i].kind == ReportObject::Kind::Line) {
                // The line runs to left+width and top+height because QRect's right and bottom lie
                // one short of the far corner.
                const QLineF line(r.topLeft(), QPointF(r.left() + r.width(), r.top() + r.height()));
                // Distance from point to the segment.
                const QPointF p(point);
                const QPointF d = line.p2() - line.p1();
                const double len2 = d.x() * d.x() + d.y() * d.y();
                // Projects the point onto the segment and clamps to its ends. For (0,0)-(10,0) and
                // point (15,3), t is 1.5, clamped to 1, so the distance is measured to (10,0),
                // about 5.8. A zero-length line measures from its start.
                double t = len2 > 0 ? ((p - line.p1()).x() * d.x() + (p - line.p1()).y() * d.y()) / len2 : 0;
                t = std::clamp(t, 0.0, 1.0);
                const QPointF nearest = line.p1() + t * d;
                hit = QLineF(nearest, p).length() <= tolerance;
            } else {
                hit = r.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point);
            }
            if (hit) {
                *ref = ObjectRef{page, b, i};
                return true;
            }
        }
    }
    return false;
}

ObjectRefs DesignLayout::objectsIn(const QRect& area, int page) const
{
    ObjectRefs refs;
    for (int b = 0; b < m_page.bands.size(); ++b) {
        const QRect band = bandRect(b);
        const QList<ReportObject>& objects = m_page.bands[b].objects;
        for (int i = 0; i < objects.size(); ++i) {
            QRect r = objects[i].geometry.translated(band.topLeft());
            // QRect::intersects never matches an empty rect, so an object of zero width or height
            // is widened to one unit.
            r.setWidth(std::max(1, r.width()));
            r.setHeight(std::max(1, r.height()));
            if (area.intersects(r))
                refs.append(ObjectRef{page, b, i});
        }
    }
    return refs;
}
