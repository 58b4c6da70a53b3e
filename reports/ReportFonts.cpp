/*
 * Builds the font, Qt alignment flags and text rectangle of a text object, measures the height a
 * stretching object needs, and cuts oversized text before it is laid out. Fonts get a pixel size
 * that stands for hundredths of a millimetre, so textRect and neededHeight multiply
 * tenth-of-a-millimetre geometry by ten before measuring and divide by ten afterwards.
 */
#include "ReportFonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <cmath>

QFont ReportFonts::font(const ReportObject& object)
{
    QFont f(object.fontFamily);
    // 1 pt = 0.3528 mm = 35.28 hundredths of a millimetre.
    f.setPixelSize(std::max(1, int(std::lround(object.fontSize * 35.2778))));
    f.setBold(object.bold);
    f.setItalic(object.italic);
    f.setUnderline(object.underline);
    // Without hinting, glyph widths do not snap to a device's pixel grid, so measured and drawn
    // widths match.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

int ReportFonts::flags(const ReportObject& object)
{
    int flags = 0;
    switch (object.hAlign) {
    case ReportObject::HAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case ReportObject::HAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case ReportObject::HAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case ReportObject::HAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (object.vAlign) {
    case ReportObject::VAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case ReportObject::VAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case ReportObject::VAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (object.wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

QRectF ReportFonts::textRect(const QRect& rect)
{
    return QRectF((rect.x() + kPaddingX) * 10.0, (rect.y() + kPaddingY) * 10.0,
                  std::max(0, rect.width() - 2 * kPaddingX) * 10.0,
                  std::max(0, rect.height() - 2 * kPaddingY) * 10.0);
}

int ReportFonts::neededHeight(const ReportObject& object, const QString& text)
{
    if (text.isEmpty())
        return object.geometry.height();
    const QFontMetricsF metrics(font(object));
    const double width = std::max(1, object.geometry.width() - 2 * kPaddingX) * 10.0;
    const QRectF r =
        metrics.boundingRect(QRectF(0, 0, width, 1e9), flags(object) & ~Qt::AlignVertical_Mask, text);
    // For example, text 1200 hundredths tall needs ceil(120) + 8 = 128 tenths; the object never
    // shrinks below its own height.
    return std::max(object.geometry.height(), int(std::ceil(r.height() / 10.0)) + 2 * kPaddingY);
}

QString ReportFonts::visiblePart(const QString& text, const QSizeF& box, const QFontMetricsF& fm, bool wrap)
{
    const double narrowest = std::max(1e-3, fm.height() / 10.0);
    // For example, a font 350 high gives narrowest 35, and a box 4840 wide gives ceil(138.3) + 2 =
    // 141 characters per line.
    const double perLine = std::ceil(std::max(0.0, box.width()) / narrowest) + 2;
    const double lines = wrap ? std::floor(std::max(0.0, box.height()) / std::max(1e-3, fm.lineSpacing())) + 2 : 1;
    // Each line may also end in a line break of its own.
    const double bound = std::max(256.0, lines * (perLine + 1));
    if (double(text.size()) <= bound)
        return text;
    qsizetype keep = qsizetype(bound);
    // Cutting between a high and a low surrogate would leave half a character before the ellipsis.
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    return text.left(keep) + QChar(0x2026);
}
