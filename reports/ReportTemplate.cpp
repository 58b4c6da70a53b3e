/*
 * Reads and writes ".frf" report templates as XML. Reading goes through the Reader class, which
 * walks the token stream from the root <report> down through pages, optional label sheets, bands
 * and objects. It checks every attribute against a list and a range as it goes, and throws a
 * ReportError naming the source, line and column at the first thing it refuses. Writing walks the
 * same tree in the same order and leaves out values that equal the reader's fallbacks. load and
 * save add file handling around read and write.
 */
#include "ReportTemplate.h"

#include "AtomicFile.h"
#include "BarcodeSymbol.h"
#include "ReportError.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace {

// Caps on counts and sizes, checked while reading. kMaxText and kMaxPicture count characters of an
// object's content: for a picture, that is its base64 text.
constexpr int kMaxPages = 100;
constexpr int kMaxBands = 500;
constexpr int kMaxObjects = 5000;
constexpr int kMaxText = 100000;
constexpr int kMaxPicture = 16 * 1024 * 1024;
constexpr int kMaxLength = 20000; // tenths of a millimetre: two metres

// The order of each table must match the order of the matching enum. The reader casts the index it
// finds to the enum, and the writer indexes the table by int(enum), so reordering one without the
// other changes what saved files mean.
const char* const kBandKinds[] = {"title",       "pageheader",   "columnheader", "groupheader", "masterdata",
                                  "groupfooter", "masterfooter", "pagefooter",   "summary"};
const char* const kObjectKinds[] = {"text", "line", "shape", "picture", "barcode"};
const char* const kHAligns[] = {"left", "center", "right", "justify"};
const char* const kVAligns[] = {"top", "center", "bottom"};
const char* const kShapes[] = {"rectangle", "roundrect", "ellipse"};

// Linear search for an exact, case-sensitive match; -1 when value is in no entry.
template <std::size_t N> int indexOf(const char* const (&names)[N], QStringView value)
{
    for (std::size_t i = 0; i < N; ++i)
        if (value == QLatin1String(names[i]))
            return int(i);
    return -1;
}

// Opaque colours are written as "#rrggbb" and others as "#aarrggbb". These are the 7- and
// 9-character forms that Reader::color accepts.
QString colorName(const QColor& c)
{
    return c.alpha() == 255 ? c.name(QColor::HexRgb) : c.name(QColor::HexArgb);
}

// Always writes the letters in the order L T R B, so the same sides give the same bytes. For
// example, FrameLeft | FrameBottom gives "LB", and no sides gives an empty string.
QString frameName(int sides)
{
    QString s;
    if (sides & ReportObject::FrameLeft)
        s += QLatin1Char('L');
    if (sides & ReportObject::FrameTop)
        s += QLatin1Char('T');
    if (sides & ReportObject::FrameRight)
        s += QLatin1Char('R');
    if (sides & ReportObject::FrameBottom)
        s += QLatin1Char('B');
    return s;
}

// "\r\n" is replaced before a lone '\r'. In the other order, "a\r\nb" would become "a\n\nb" with
// an extra line.
QString normalisedText(const QString& t)
{
    QString s = t;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// Pull parser over one template. Each readX method is entered with m_xml on its element's start
// tag and returns only after consuming that element's end tag. This is why the callers' while
// (nextChild()) loops see the next sibling or the parent's end.
class Reader
{
public:
    Reader(const QByteArray& data, const QString& source) : m_xml(data), m_source(source) {}

    // Returns the whole report or throws; a Report is never returned half read.
    Report read()
    {
        Report report;
        nextElement();
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("this is no report template (it starts with <%1>)").arg(m_xml.name()));
        checkAttributes({"format", "title"});
        const QXmlStreamAttributes a = m_xml.attributes();
        if (!a.hasAttribute(QLatin1String("format")))
            fail(QStringLiteral("the format version is missing"));
        // The format is required, and it is range-checked here like any other number. The fallback
        // of 0 is never used, because a missing attribute has already failed above.
        const int format = integer(a, "format", 1, 1000000, 0);
        // Older formats are read as they are; only a format above kFormatVersion is refused.
        if (format > ReportTemplate::kFormatVersion)
            fail(QStringLiteral(
                     "the template has format %1, written by a newer version of the program; this one "
                     "reads format %2")
                     .arg(format)
                     .arg(ReportTemplate::kFormatVersion));
        report.title = a.value(QLatin1String("title")).toString();
        while (nextChild()) {
            if (m_xml.name() != QLatin1String("page"))
                fail(QStringLiteral("unexpected element <%1> in <report>").arg(m_xml.name()));
            if (report.pages.size() >= kMaxPages)
                fail(QStringLiteral("more than %1 pages").arg(kMaxPages));
            report.pages.append(readPage());
        }
        // Nothing but white space and comments may follow.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                fail(QStringLiteral("unexpected element <%1> after the report").arg(m_xml.name()));
            checkToken();
        }
        // Repeats the error check after the last token, since the trailing loop ends on atEnd
        // without calling checkToken again.
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return report;
    }

private:
    // The position reported is that of the token read last, which is usually the offending element
    // or just past it.
    [[noreturn]] void fail(const QString& what)
    {
        throw ReportError(QStringLiteral("%1: line %2, column %3: %4")
                              .arg(m_source)
                              .arg(m_xml.lineNumber())
                              .arg(m_xml.columnNumber())
                              .arg(what));
    }

    // Called after each readNext, so damaged XML, a DTD or an entity reference stops reading at
    // the first token that shows it.
    void checkToken()
    {
        if (m_xml.hasError())
            fail(m_xml.error() == QXmlStreamReader::PrematureEndOfDocumentError
                     ? QStringLiteral("the file ends too early (truncated?)")
                     : m_xml.errorString());
        if (m_xml.isDTD())
            fail(QStringLiteral("document type declarations are not allowed"));
        if (m_xml.isEntityReference())
            fail(QStringLiteral("entity references are not allowed"));
    }

    // Moves to the first element of the document.
    void nextElement()
    {
        // Skips the XML declaration, comments, processing instructions and white space before the
        // root. A DTD is refused by checkToken.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            checkToken();
            if (m_xml.isStartElement())
                return;
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                fail(QStringLiteral("text outside of the report"));
        }
        // checkToken runs first so that a parse error is reported rather than the more general
        // "holds no report".
        checkToken();
        fail(QStringLiteral("the file holds no report"));
    }

    // Moves to the next child element of the current one; false at its end.
    bool nextChild()
    {
        // Comments, processing instructions and white space between children are skipped. Reaching
        // the end of the data inside an element is always an error, because the parent's end tag
        // has not been seen.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            checkToken();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
            if (m_xml.isCharacters() && !m_xml.isWhitespace())
                fail(QStringLiteral("unexpected text"));
        }
        checkToken();
        fail(QStringLiteral("the file ends too early (truncated?)"));
    }

    // Only names are checked here; values are checked by the readers that use them. A duplicate
    // attribute is left to QXmlStreamReader.
    void checkAttributes(std::initializer_list<const char*> allowed)
    {
        for (const QXmlStreamAttribute& attr : m_xml.attributes()) {
            bool ok = false;
            for (const char* name : allowed)
                ok = ok || attr.name() == QLatin1String(name);
            if (!ok)
                fail(QStringLiteral("unknown attribute %1 of <%2>").arg(attr.name(), m_xml.name()));
        }
    }

    // An absent attribute gives fallback without a range check. The value is parsed as a 64-bit
    // number before the range test, so "4294967297" fails as out of range instead of wrapping to a
    // small int. Messages quote at most 40 characters of the value.
    int integer(const QXmlStreamAttributes& a, const char* name, int min, int max, int fallback)
    {
        const QStringView v = a.value(QLatin1String(name));
        if (v.isNull())
            return fallback;
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (!ok)
            fail(QStringLiteral("%1=\"%2\" is no whole number").arg(QLatin1String(name), v.left(40)));
        if (n < min || n > max)
            fail(QStringLiteral("%1=\"%2\" is out of range (%3 to %4)")
                     .arg(QLatin1String(name), v.left(40))
                     .arg(min)
                     .arg(max));
        return int(n);
    }

    // Accepts only "0" and "1"; "true" or "yes" fail as not a whole number or out of range.
    bool flag(const QXmlStreamAttributes& a, const char* name, bool fallback)
    {
        return integer(a, name, 0, 1, fallback ? 1 : 0) != 0;
    }

    QColor color(const QXmlStreamAttributes& a, const char* name, const QColor& fallback)
    {
        const QStringView v = a.value(QLatin1String(name));
        if (v.isNull())
            return fallback;
        const QColor c = QColor::fromString(v);
        // Accepts only "#" followed by 6 or 9 characters in total, such as "#ff0000" or
        // "#80ff0000". Names like "red", which QColor::fromString would also take, are refused.
        if (!v.startsWith(QLatin1Char('#')) || (v.size() != 7 && v.size() != 9) || !c.isValid())
            fail(QStringLiteral("%1=\"%2\" is no colour (#rrggbb)").arg(QLatin1String(name), v.left(40)));
        return c;
    }

    // Returns the value's index in names, or fallback when the attribute is absent. An unknown
    // value fails rather than falling back.
    template <std::size_t N>
    int choice(const QXmlStreamAttributes& a, const char* name, const char* const (&names)[N], int fallback)
    {
        const QStringView v = a.value(QLatin1String(name));
        if (v.isNull())
            return fallback;
        const int i = indexOf(names, v);
        if (i < 0)
            fail(QStringLiteral("%1=\"%2\" is not a known value").arg(QLatin1String(name), v.left(40)));
        return i;
    }

    ReportPage readPage()
    {
        checkAttributes({"width", "height", "orientation", "left", "top", "right", "bottom"});
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportPage page;
        // Defaults are 210 by 297 mm. Each side may be from 10 mm to two metres.
        page.paper =
            QSize(integer(a, "width", 100, kMaxLength, 2100), integer(a, "height", 100, kMaxLength, 2970));
        const QStringView o = a.value(QLatin1String("orientation"));
        if (o == QLatin1String("landscape"))
            page.orientation = ReportPage::Orientation::Landscape;
        else if (!o.isNull() && o != QLatin1String("portrait"))
            fail(QStringLiteral("orientation=\"%1\" is not a known value").arg(o.left(40)));
        // Each margin is 0 to 500 mm, defaulting to 10 mm.
        page.margins = QMargins(integer(a, "left", 0, 5000, 100), integer(a, "top", 0, 5000, 100),
                                integer(a, "right", 0, 5000, 100), integer(a, "bottom", 0, 5000, 100));
        const QSize s = page.size();
        // The test uses page.size() after the orientation is set. For example, with margins of 100
        // left and 100 right, a width of 200 or less fails, because nothing is left between them.
        if (page.margins.left() + page.margins.right() >= s.width() ||
            page.margins.top() + page.margins.bottom() >= s.height())
            fail(QStringLiteral("the margins leave no room on the page"));
        while (nextChild()) {
            // A <labels> element is taken only before the first band and only once. A second one,
            // or one after a band, falls through to the "unexpected element" failure below.
            if (m_xml.name() == QLatin1String("labels") && page.bands.isEmpty() && !page.labels.isSheet()) {
                page.labels = readLabels(page);
                continue;
            }
            if (m_xml.name() != QLatin1String("band"))
                fail(QStringLiteral("unexpected element <%1> in <page>").arg(m_xml.name()));
            if (page.bands.size() >= kMaxBands)
                fail(QStringLiteral("more than %1 bands on a page").arg(kMaxBands));
            page.bands.append(readBand());
        }
        return page;
    }

    ReportLabels readLabels(const ReportPage& page)
    {
        checkAttributes({"columns", "rows", "width", "height", "hgap", "vgap", "copies"});
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportLabels labels;
        labels.columns = integer(a, "columns", 1, ReportLabels::kMaxColumns, 1);
        labels.rows = integer(a, "rows", 1, ReportLabels::kMaxRows, 1);
        labels.label = QSize(integer(a, "width", 1, kMaxLength, 500), integer(a, "height", 1, kMaxLength, 300));
        labels.horizontalGap = integer(a, "hgap", 0, kMaxLength, 0);
        labels.verticalGap = integer(a, "vgap", 0, kMaxLength, 0);
        labels.copies = a.value(QLatin1String("copies")).toString();
        // The check is against the printable area of the page that is already read, so it includes
        // its margins and orientation. The message gives sizes in millimetres, so a label of 500
        // by 300 shows as 50 x 30.
        if (!labels.fitsIn(page.printableArea()))
            fail(QStringLiteral("%1 x %2 labels of %3 x %4 mm do not fit inside the page's margins")
                     .arg(labels.columns)
                     .arg(labels.rows)
                     .arg(labels.label.width() / 10.0)
                     .arg(labels.label.height() / 10.0));
        // Labels have no children: this consumes </labels> and fails on any element inside it.
        if (nextChild())
            fail(QStringLiteral("unexpected element <%1> in <labels>").arg(m_xml.name()));
        return labels;
    }

    ReportBand readBand()
    {
        checkAttributes({"kind", "name", "height", "dataset", "condition", "printif"});
        const QXmlStreamAttributes a = m_xml.attributes();
        // Kind is required because choice would otherwise fall back to index 0, silently making an
        // unnamed band a title band.
        if (!a.hasAttribute(QLatin1String("kind")))
            fail(QStringLiteral("a band without kind"));
        ReportBand band;
        // The text of dataset, condition and printif is kept as written; it is not checked here.
        band.kind = ReportBand::Kind(choice(a, "kind", kBandKinds, 0));
        band.name = a.value(QLatin1String("name")).toString();
        band.height = integer(a, "height", 0, kMaxLength, 50);
        band.dataSet = a.value(QLatin1String("dataset")).toString();
        band.condition = a.value(QLatin1String("condition")).toString();
        band.printCondition = a.value(QLatin1String("printif")).toString();
        while (nextChild()) {
            // The element name itself selects the object kind, through the same table the writer
            // uses.
            const int kind = indexOf(kObjectKinds, m_xml.name());
            if (kind < 0)
                fail(QStringLiteral("unexpected element <%1> in <band>").arg(m_xml.name()));
            if (band.objects.size() >= kMaxObjects)
                fail(QStringLiteral("more than %1 objects in a band").arg(kMaxObjects));
            band.objects.append(readObject(ReportObject::Kind(kind)));
        }
        return band;
    }

    // Every attribute is accepted on every kind. Values that a kind does not use are still read
    // and kept, so they survive a later save.
    ReportObject readObject(ReportObject::Kind kind)
    {
        checkAttributes({"name",       "x",      "y",         "width", "height",  "font",   "size",
                         "bold",       "italic", "underline", "color", "fill",    "frame",  "framewidth",
                         "framecolor", "halign", "valign",    "wrap",  "stretch", "format", "shape",
                         "symbology",  "hrt"});
        const QXmlStreamAttributes a = m_xml.attributes();
        ReportObject o;
        o.kind = kind;
        o.name = a.value(QLatin1String("name")).toString();
        // Position may be negative, down to two metres left of or above the band. Width and height
        // cannot be negative.
        o.geometry =
            QRect(integer(a, "x", -kMaxLength, kMaxLength, 0), integer(a, "y", -kMaxLength, kMaxLength, 0),
                  integer(a, "width", 0, kMaxLength, 0), integer(a, "height", 0, kMaxLength, 0));
        if (a.hasAttribute(QLatin1String("font")))
            o.fontFamily = a.value(QLatin1String("font")).toString();
        const QStringView size = a.value(QLatin1String("size"));
        if (!size.isNull()) {
            bool ok = false;
            const double d = size.toDouble(&ok);
            if (!ok || !std::isfinite(d) || d < 1.0 || d > 500.0)
                fail(QStringLiteral("size=\"%1\" is no font size (1 to 500 points)").arg(size.left(40)));
            o.fontSize = d;
        }
        o.bold = flag(a, "bold", false);
        o.italic = flag(a, "italic", false);
        o.underline = flag(a, "underline", false);
        o.textColor = color(a, "color", Qt::black);
        o.fillColor = color(a, "fill", QColor());
        const QStringView frame = a.value(QLatin1String("frame"));
        // Each letter may appear once, in any order. "TL" gives the same sides as "LT", while "LL"
        // or "X" fail. An empty frame="" gives no sides.
        for (const QChar c : frame) {
            const int bit = c == QLatin1Char('L')   ? ReportObject::FrameLeft
                            : c == QLatin1Char('T') ? ReportObject::FrameTop
                            : c == QLatin1Char('R') ? ReportObject::FrameRight
                            : c == QLatin1Char('B') ? ReportObject::FrameBottom
                                                    : 0;
            if (!bit || (o.frameSides & bit))
                fail(QStringLiteral("frame=\"%1\" is not a set of the sides L T R B").arg(frame.left(40)));
            o.frameSides |= bit;
        }
        o.frameWidth = integer(a, "framewidth", 0, 200, 2);
        o.frameColor = color(a, "framecolor", Qt::black);
        o.hAlign = ReportObject::HAlign(choice(a, "halign", kHAligns, 0));
        o.vAlign = ReportObject::VAlign(choice(a, "valign", kVAligns, 0));
        o.wordWrap = flag(a, "wrap", true);
        o.stretch = flag(a, "stretch", false);
        o.displayFormat = a.value(QLatin1String("format")).toString();
        o.shape = ReportObject::Shape(choice(a, "shape", kShapes, 0));
        const QStringView symbology = a.value(QLatin1String("symbology"));
        if (!symbology.isNull() && !BarcodeSymbol::symbologyFromName(symbology, &o.symbology))
            fail(QStringLiteral("symbology=\"%1\" is not a known value (code128, ean13, ean8, qr)")
                     .arg(symbology.left(40)));
        o.humanReadable = flag(a, "hrt", true);

        // Collects the element's character data, including CDATA, up to its own end tag. Comments
        // and processing instructions inside it are skipped, and a child element fails.
        QString content;
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            checkToken();
            if (m_xml.isEndElement())
                break;
            if (m_xml.isStartElement())
                fail(QStringLiteral("unexpected element <%1> inside an object").arg(m_xml.name()));
            if (m_xml.isCharacters()) {
                content += m_xml.text();
                // The limit is checked as the content grows, so an oversized object fails without
                // being held whole.
                if (content.size() > (kind == ReportObject::Kind::Picture ? kMaxPicture : kMaxText))
                    fail(QStringLiteral("the content of an object is too long"));
            }
        }
        // Reports a parse error if the loop ended at the end of the data instead of at the end
        // tag.
        checkToken();
        if (kind == ReportObject::Kind::Picture) {
            // White space around the base64 is trimmed. Any other character outside the base64
            // alphabet aborts decoding and fails.
            const QByteArray b64 = content.trimmed().toLatin1();
            const auto decoded = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                fail(QStringLiteral("the picture is not valid base64"));
            o.picture = decoded.decoded;
        } else {
            o.text = normalisedText(content);
        }
        return o;
    }

    QXmlStreamReader m_xml;
    QString m_source;
};

} // namespace

// The size is checked here as well as in load, because data can come from somewhere other than a
// file.
Report ReportTemplate::read(const QByteArray& data, const QString& sourceName)
{
    if (data.size() > kMaxFileSize)
        throw ReportError(QStringLiteral("%1: the file is too large for a report template").arg(sourceName));
    return Reader(data, sourceName).read();
}

// Attributes are written in a fixed order, and values equal to the reader's fallbacks are left
// out. The reader's fallbacks must therefore stay equal to the defaults of a default-constructed
// ReportObject, or a saved file would read back different.
QByteArray ReportTemplate::write(const Report& report)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    // A one-space indent per level.
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("report"));
    w.writeAttribute(QStringLiteral("format"), QString::number(kFormatVersion));
    if (!report.title.isEmpty())
        w.writeAttribute(QStringLiteral("title"), report.title);
    // The defaults against which each object's attributes are compared before writing.
    const ReportObject defaults;
    for (const ReportPage& page : report.pages) {
        w.writeStartElement(QStringLiteral("page"));
        // Page size and margins are always written, even when they equal the reader's defaults.
        w.writeAttribute(QStringLiteral("width"), QString::number(page.paper.width()));
        w.writeAttribute(QStringLiteral("height"), QString::number(page.paper.height()));
        if (page.orientation == ReportPage::Orientation::Landscape)
            w.writeAttribute(QStringLiteral("orientation"), QStringLiteral("landscape"));
        w.writeAttribute(QStringLiteral("left"), QString::number(page.margins.left()));
        w.writeAttribute(QStringLiteral("top"), QString::number(page.margins.top()));
        w.writeAttribute(QStringLiteral("right"), QString::number(page.margins.right()));
        w.writeAttribute(QStringLiteral("bottom"), QString::number(page.margins.bottom()));
        // Written only for a sheet and before any band, which is the one place the reader accepts
        // it.
        if (page.labels.isSheet()) {
            const ReportLabels& l = page.labels;
            w.writeStartElement(QStringLiteral("labels"));
            w.writeAttribute(QStringLiteral("columns"), QString::number(l.columns));
            w.writeAttribute(QStringLiteral("rows"), QString::number(l.rows));
            w.writeAttribute(QStringLiteral("width"), QString::number(l.label.width()));
            w.writeAttribute(QStringLiteral("height"), QString::number(l.label.height()));
            if (l.horizontalGap)
                w.writeAttribute(QStringLiteral("hgap"), QString::number(l.horizontalGap));
            if (l.verticalGap)
                w.writeAttribute(QStringLiteral("vgap"), QString::number(l.verticalGap));
            if (!l.copies.isEmpty())
                w.writeAttribute(QStringLiteral("copies"), l.copies);
            w.writeEndElement();
        }
        for (const ReportBand& band : page.bands) {
            w.writeStartElement(QStringLiteral("band"));
            w.writeAttribute(QStringLiteral("kind"), QLatin1String(kBandKinds[int(band.kind)]));
            if (!band.name.isEmpty())
                w.writeAttribute(QStringLiteral("name"), band.name);
            // Band height is always written, even when it is the reader's default of 50.
            w.writeAttribute(QStringLiteral("height"), QString::number(band.height));
            if (!band.dataSet.isEmpty())
                w.writeAttribute(QStringLiteral("dataset"), band.dataSet);
            if (!band.condition.isEmpty())
                w.writeAttribute(QStringLiteral("condition"), band.condition);
            if (!band.printCondition.isEmpty())
                w.writeAttribute(QStringLiteral("printif"), band.printCondition);
            for (const ReportObject& o : band.objects) {
                w.writeStartElement(QLatin1String(kObjectKinds[int(o.kind)]));
                auto attr = [&w](const char* name, const QString& value) {
                    w.writeAttribute(QLatin1String(name), value);
                };
                if (!o.name.isEmpty())
                    attr("name", o.name);
                attr("x", QString::number(o.geometry.x()));
                attr("y", QString::number(o.geometry.y()));
                attr("width", QString::number(o.geometry.width()));
                attr("height", QString::number(o.geometry.height()));
                // The reader takes every attribute on every kind of object, so each is written whatever
                // the kind: a file survives saving and reading back, even where a kind draws no text.
                if (o.fontFamily != defaults.fontFamily)
                    attr("font", o.fontFamily);
                if (o.fontSize != defaults.fontSize)
                    attr("size", QString::number(o.fontSize, 'g', 6));
                if (o.bold)
                    attr("bold", QStringLiteral("1"));
                if (o.italic)
                    attr("italic", QStringLiteral("1"));
                if (o.underline)
                    attr("underline", QStringLiteral("1"));
                if (o.textColor != defaults.textColor)
                    attr("color", colorName(o.textColor));
                // The default fill is an invalid QColor, so any valid fill, even a transparent
                // one, is written.
                if (o.fillColor.isValid())
                    attr("fill", colorName(o.fillColor));
                if (o.frameSides)
                    attr("frame", frameName(o.frameSides));
                if (o.frameWidth != defaults.frameWidth)
                    attr("framewidth", QString::number(o.frameWidth));
                if (o.frameColor != defaults.frameColor)
                    attr("framecolor", colorName(o.frameColor));
                if (o.hAlign != defaults.hAlign)
                    attr("halign", QLatin1String(kHAligns[int(o.hAlign)]));
                if (o.vAlign != defaults.vAlign)
                    attr("valign", QLatin1String(kVAligns[int(o.vAlign)]));
                if (o.wordWrap != defaults.wordWrap)
                    attr("wrap", o.wordWrap ? QStringLiteral("1") : QStringLiteral("0"));
                if (o.stretch)
                    attr("stretch", QStringLiteral("1"));
                if (!o.displayFormat.isEmpty())
                    attr("format", o.displayFormat);
                if (o.shape != defaults.shape)
                    attr("shape", QLatin1String(kShapes[int(o.shape)]));
                if (o.symbology != defaults.symbology)
                    attr("symbology", BarcodeSymbol::symbologyName(o.symbology));
                if (o.humanReadable != defaults.humanReadable)
                    attr("hrt", o.humanReadable ? QStringLiteral("1") : QStringLiteral("0"));
                // Picture bytes are written as base64, which the reader decodes. Other kinds write
                // their text with line breaks normalised. Empty content writes nothing and reads
                // back empty.
                if (o.kind == ReportObject::Kind::Picture) {
                    if (!o.picture.isEmpty())
                        w.writeCharacters(QString::fromLatin1(o.picture.toBase64()));
                } else if (!o.text.isEmpty()) {
                    w.writeCharacters(normalisedText(o.text));
                }
                w.writeEndElement();
            }
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// For example, "sales" gives "sales.frf", and "Sales.FRF" is returned unchanged.
QString ReportTemplate::fileNameFor(const QString& name)
{
    return name.endsWith(QLatin1String(".frf"), Qt::CaseInsensitive) ? name : name + QStringLiteral(".frf");
}

Report ReportTemplate::load(const QString& name)
{
    const QString fileName = fileNameFor(name);
    QFile file(fileName);
    // A directory or a missing path both give "does not exist". open is never tried on them.
    if (!QFileInfo(fileName).isFile())
        throw ReportError(QStringLiteral("The report template %1 does not exist.").arg(fileName));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("Cannot read the report template %1: %2").arg(fileName, file.errorString()));
    // The size is checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxFileSize)
        throw ReportError(QStringLiteral("%1: the file is too large for a report template").arg(fileName));
    return read(file.readAll(), fileName);
}

void ReportTemplate::save(const Report& report, const QString& fileName)
{
    // A disk that fills up while the template is saved leaves the older template whole.
    const QString error = AtomicFile::write(fileName, write(report));
    // AtomicFile::write returns an empty string on success; any other text is its error message.
    if (!error.isEmpty())
        throw ReportError(error);
}
