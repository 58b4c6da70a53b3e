#pragma once

#include <QByteArray>
#include <QColor>
#include <QRect>
#include <QString>

// One object of a band. Geometry is in tenths of a millimetre, relative to the band's top left corner,
// so a report looks the same on every screen and printer.
struct ReportObject
{
    enum class Kind { Text, Line, Shape, Picture, Barcode };
    enum class Symbology { Code128, Ean13, Ean8, QrCode };
    enum class Shape { Rectangle, RoundedRectangle, Ellipse };
    enum class HAlign { Left, Center, Right, Justify };
    enum class VAlign { Top, Center, Bottom };
    enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

    Kind kind = Kind::Text;
    QString name;
    QRect geometry; // x, y, width, height in tenths of a millimetre

    // Text: one or more lines; bracketed expressions are filled in when the report is prepared.
    QString text;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 10.0; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor textColor = Qt::black;
    QColor fillColor; // invalid: transparent
    int frameSides = 0;
    int frameWidth = 2; // tenths of a millimetre
    QColor frameColor = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;  // grows downwards (and grows its band) to hold all of its text
    QString displayFormat; // for numbers "#", "0.00;;#"...; for dates a date pattern such as "dd/MM/yyyy"

    // Line and shape: drawn with the frame colour and width; shapes are filled with fillColor.
    Shape shape = Shape::Rectangle;

    // Picture: an embedded PNG, scaled into the geometry keeping its proportions.
    QByteArray picture;

    // Barcode: the value is the object's text, expressions filled in like a text's; drawn with the text
    // colour, the human-readable line in the object's font.
    Symbology symbology = Symbology::Code128;
    bool humanReadable = true;

    bool operator==(const ReportObject& o) const;
    bool operator!=(const ReportObject& o) const { return !(*this == o); }
};
