#pragma once

#include "ReportObject.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRect>
#include <QSizeF>
#include <QString>

// Fonts and text placement of text objects, in device-independent units. Fonts are sized in
// hundredths of a millimetre so that measuring and drawing agree on every device.
class ReportFonts
{
public:
    static constexpr int kPaddingX = 8; // tenths of a millimetre between frame and text
    static constexpr int kPaddingY = 4;

    static QFont font(const ReportObject& object);
    // Qt alignment and wrapping flags of the object.
    static int flags(const ReportObject& object);
    // The rectangle the text is drawn in, inside the object's rectangle, in hundredths of a millimetre.
    static QRectF textRect(const QRect& rect);
    // Height in tenths of a millimetre that the object needs to show all of text at its width.
    static int neededHeight(const ReportObject& object, const QString& text);
    // The start of text that can show in a box of the given size (hundredths of a millimetre) in the
    // font of fm, on one line or wrapped: a cell shows at most what fits its box, so a huge value is
    // cut before it is laid out and the layout costs what the box holds, not what the value holds.
    // The bound is generous (characters a tenth of the font's height wide); a cut text ends in an
    // ellipsis, so that a cut one-line text is always shown as cut.
    static QString visiblePart(const QString& text, const QSizeF& box, const QFontMetricsF& fm, bool wrap);
};
