#pragma once

#include <QList>
#include <QtGlobal>

// Where an object of a report stands: page, band and place in the band's object list (the drawing
// order: later objects are in front).
struct ObjectRef
{
    int page = 0;
    int band = 0;
    int object = 0;

    bool operator==(const ObjectRef& o) const
    {
        return page == o.page && band == o.band && object == o.object;
    }
    bool operator!=(const ObjectRef& o) const { return !(*this == o); }
    bool operator<(const ObjectRef& o) const
    {
        if (page != o.page)
            return page < o.page;
        if (band != o.band)
            return band < o.band;
        return object < o.object;
    }
};

using ObjectRefs = QList<ObjectRef>;
