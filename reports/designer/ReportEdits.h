#pragma once

#include "ObjectRef.h"

#include <Report.h>

#include <functional>

// The edits the designer makes to a report, as plain functions on the value: no widgets and no undo, so
// they can be checked alone. Every function ignores references that do not exist, and keeps every
// object inside the sane limits of a template (no negative sizes, nothing left of its band).
class ReportEdits
{
public:
    enum class Align { Left, HCenter, Right, Top, VCenter, Bottom };
    enum class Size { Width, Height, Both };

    static constexpr int kMinSize = 10;      // tenths of a millimetre
    static constexpr int kMaxLength = 20000; // as much as a template may hold

    static bool isValid(const Report& report, const ObjectRef& ref);
    static bool isValidBand(const Report& report, int page, int band);
    static ReportObject* object(Report& report, const ObjectRef& ref);
    static const ReportObject* object(const Report& report, const ObjectRef& ref);
    // Drops references that do not exist and duplicates; keeps the order of the list.
    static ObjectRefs existing(const Report& report, const ObjectRefs& refs);

    // Appends object to the band (in front of the others) and returns where it went.
    static ObjectRef insert(Report& report, int page, int band, const ReportObject& object);
    // Appends objects to the band, each keeping its geometry, and returns where they went.
    static ObjectRefs insertAll(Report& report, int page, int band, const QList<ReportObject>& objects);
    static void moveBy(Report& report, const ObjectRefs& refs, int dx, int dy);
    static void resizeBy(Report& report, const ObjectRefs& refs, int dw, int dh);
    static void setGeometry(Report& report, const ObjectRef& ref, const QRect& geometry);
    // Makes each text object at least as tall as its text needs at its width and in its font, and its
    // band tall enough to hold it, so that nothing is cut off in print; never makes anything smaller.
    // shown turns the written text into what prints (a language key into its words).
    static void growToText(Report& report, const ObjectRefs& refs,
                           const std::function<QString(const QString&)>& shown);
    // Lines up the objects on the first one of refs (the one chosen first).
    static void align(Report& report, const ObjectRefs& refs, Align how);
    static void sameSize(Report& report, const ObjectRefs& refs, Size what);
    // Front and back change the drawing order in the band; return where the objects are now.
    static ObjectRefs bringToFront(Report& report, const ObjectRefs& refs);
    static ObjectRefs sendToBack(Report& report, const ObjectRefs& refs);
    static void remove(Report& report, const ObjectRefs& refs);
    // Moves the object to another band of the same page, at the given place in that band.
    static ObjectRef moveToBand(Report& report, const ObjectRef& ref, int band, const QPoint& topLeft);

    // Inserts a band at index (clamped) and returns its index.
    static int addBand(Report& report, int page, int index, ReportBand::Kind kind);
    static void removeBand(Report& report, int page, int band);
    // Moves a band one place up (-1) or down (+1); returns its new index.
    static int moveBand(Report& report, int page, int band, int step);
    static void setBandHeight(Report& report, int page, int band, int height);

    // A name not yet used by any object of the report: prefix followed by the lowest free number.
    static QString freeName(const Report& report, const QString& prefix);
    // Keeps a rectangle inside the limits of a template.
    static QRect bounded(const QRect& r);
};
