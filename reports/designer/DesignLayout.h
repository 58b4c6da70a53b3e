#pragma once

#include "ObjectRef.h"

#include <ReportPage.h>

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the designer draws a template page, in tenths of a millimetre from the paper's corner: bands
// one below the other from the top margin, each under a caption strip naming it, objects at their true
// size inside their band.
class DesignLayout
{
public:
    static constexpr int kCaption = 45; // height of a band's caption strip
    static constexpr int kGrip = 12;    // half-height of the strip at a band's foot that drags its height

    explicit DesignLayout(const ReportPage& page) : m_page(page) {}

    QRect bandRect(int band) const;
    QRect captionRect(int band) const;
    QRect objectRect(const ObjectRef& ref) const;
    // The size to draw: the paper, or more when the bands do not fit on it.
    QSize extent() const;

    // The band whose caption or body holds point; -1 when none does.
    int bandAt(const QPoint& point) const;
    // The band whose foot is within the grip of point; -1 when none is.
    int bandFootAt(const QPoint& point) const;
    // The front-most object under point (lines are hit within tolerance); page is the page index.
    bool objectAt(const QPoint& point, int page, int tolerance, ObjectRef* ref) const;
    // Every object whose rectangle meets area.
    ObjectRefs objectsIn(const QRect& area, int page) const;

private:
    const ReportPage& m_page;
};
