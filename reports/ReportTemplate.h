#pragma once

#include "Report.h"

#include <QByteArray>
#include <QString>

// The ".frf" template file: XML with a format version, written with a fixed order of elements and
// attributes (defaults left out) so that saving an unchanged report gives the same bytes.
//
//   <report format="1" title="...">
//    <page width height orientation left top right bottom>
//     <labels columns rows width height hgap vgap copies/>   (a sheet of labels; at most one, first)
//     <band kind name height dataset condition printif>
//      <text|line|shape|picture|barcode name x y width height font size bold italic underline color
//            fill frame framewidth framecolor halign valign wrap stretch format shape symbology hrt>
//        content</...>
//
// Reading refuses, with a message naming the file, line and column, anything else: damaged or
// truncated XML, document type declarations and entities, unknown elements or attributes, numbers
// out of range, and sizes beyond sane limits.
class ReportTemplate
{
public:
    static constexpr int kFormatVersion = 1;
    static constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

    // sourceName names the file in messages.
    static Report read(const QByteArray& data, const QString& sourceName);
    static QByteArray write(const Report& report);

    // The file name a template is loaded from: ".frf" added unless the name ends in it (in any case).
    static QString fileNameFor(const QString& name);
    // Loads a template file; a missing or unreadable file is a ReportError naming it.
    static Report load(const QString& name);
    static void save(const Report& report, const QString& fileName);
};
