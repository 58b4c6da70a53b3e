#pragma once

#include "ReportObject.h"

#include <QFont>
#include <QRect>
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
};
