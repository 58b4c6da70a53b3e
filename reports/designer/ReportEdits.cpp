/*
 * Edits a Report in place through object references (page, band, object index) and band indices,
 * checking each against the report first and keeping geometry within 0..kMaxLength. Calls that
 * take several references first drop invalid and duplicate ones through existing. Those that take
 * objects out of bands group them by band and work from the highest index down, so the indices
 * still to be handled stay valid. Pasted objects and new bands get the first free numbered name.
 */
#include "ReportEdits.h"

#include <ReportFonts.h>
#include <ReportText.h>

#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

// The text a box must hold while its expressions have no values yet: each counts as one character,
// so a field's box holds one line of its font rather than its expression's words.
QString measured(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // Example: "Total [Sum] €" is measured as "Total 0 €". A '[' for which closingBracket
        // gives no position past it is kept as an ordinary character.
        const int close = text[i] == QLatin1Char('[') ? ReportText::closingBracket(text, i) : -1;
        if (close > i) {
            out += QLatin1Char('0');
            i = close;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Groups references by band, the object indices of each band sorted ascending.
QMap<QPair<int, int>, QList<int>> byBand(const ObjectRefs& refs)
{
    // A QMap keyed by (page, band) visits the bands in page order and then band order. The sorted
    // indices let callers take objects out from the back.
    QMap<QPair<int, int>, QList<int>> bands;
    for (const ObjectRef& r : refs)
        bands[qMakePair(r.page, r.band)].append(r.object);
    for (QList<int>& list : bands)
        std::sort(list.begin(), list.end());
    return bands;
}

} // namespace

bool ReportEdits::isValidBand(const Report& report, int page, int band)
{
    return page >= 0 && page < report.pages.size() && band >= 0 && band < report.pages[page].bands.size();
}

bool ReportEdits::isValid(const Report& report, const ObjectRef& ref)
{
    return isValidBand(report, ref.page, ref.band) && ref.object >= 0 &&
           ref.object < report.pages[ref.page].bands[ref.band].objects.size();
}

ReportObject* ReportEdits::object(Report& report, const ObjectRef& ref)
{
    return isValid(report, ref) ? &report.pages[ref.page].bands[ref.band].objects[ref.object] : nullptr;
}

const ReportObject* ReportEdits::object(const Report& report, const ObjectRef& ref)
{
    return isValid(report, ref) ? &report.pages[ref.page].bands[ref.band].objects[ref.object] : nullptr;
}

ObjectRefs ReportEdits::existing(const Report& report, const ObjectRefs& refs)
{
    ObjectRefs out;
    for (const ObjectRef& r : refs)
        if (isValid(report, r) && !out.contains(r))
            out.append(r);
    return out;
}

QRect ReportEdits::bounded(const QRect& r)
{
    // Example: x = -5 becomes 0. A width over kMaxLength is cut to kMaxLength, and x is then
    // limited so that the right edge never passes kMaxLength. A negative width or height becomes
    // 0.
    const int w = std::clamp(r.width(), 0, kMaxLength);
    const int h = std::clamp(r.height(), 0, kMaxLength);
    const int x = std::clamp(r.x(), 0, kMaxLength - w);
    const int y = std::clamp(r.y(), 0, kMaxLength - h);
    return QRect(x, y, w, h);
}

ObjectRef ReportEdits::insert(Report& report, int page, int band, const ReportObject& object)
{
    // The {-1, -1, -1} reference marks a failed insert; insertAll checks its page.
    if (!isValidBand(report, page, band))
        return ObjectRef{-1, -1, -1};
    QList<ReportObject>& objects = report.pages[page].bands[band].objects;
    ReportObject o = object;
    o.geometry = bounded(o.geometry);
    objects.append(o);
    return ObjectRef{page, band, int(objects.size()) - 1};
}

ObjectRefs ReportEdits::insertAll(Report& report, int page, int band, const QList<ReportObject>& objects)
{
    ObjectRefs refs;
    for (const ReportObject& o : objects) {
        ReportObject copy = o;
        // A name that is empty, or already used anywhere in the report, is replaced. Each copy is
        // inserted before the next is checked, so a batch of identical names still comes out
        // distinct: pasting Memo1 twice next to Memo1 and Memo2 gives Memo3 and Memo4.
        if (copy.name.isEmpty() || [&] {
                bool used = false;
                report.forEachObject(
                    [&](const ReportObject& other) { used = used || other.name == copy.name; });
                return used;
            }())
            copy.name = freeName(report, copy.kind == ReportObject::Kind::Text ? QStringLiteral("Memo")
                                                                               : QStringLiteral("Object"));
        const ObjectRef r = insert(report, page, band, copy);
        if (r.page >= 0)
            refs.append(r);
    }
    return refs;
}

void ReportEdits::moveBy(Report& report, const ObjectRefs& refs, int dx, int dy)
{
    for (const ObjectRef& r : existing(report, refs)) {
        ReportObject* o = object(report, r);
        o->geometry = bounded(o->geometry.translated(dx, dy));
    }
}

void ReportEdits::resizeBy(Report& report, const ObjectRefs& refs, int dw, int dh)
{
    for (const ObjectRef& r : existing(report, refs)) {
        ReportObject* o = object(report, r);
        QRect g = o->geometry;
        // Lines may be flat in one direction; other objects keep a size that can still be grabbed.
        const int least = o->kind == ReportObject::Kind::Line ? 0 : kMinSize;
        // Example: a box 20 wide shrunk by 30 keeps kMinSize, while a line goes to 0.
        g.setWidth(std::max(least, g.width() + dw));
        g.setHeight(std::max(least, g.height() + dh));
        o->geometry = bounded(g);
    }
}

void ReportEdits::setGeometry(Report& report, const ObjectRef& ref, const QRect& geometry)
{
    if (ReportObject* o = object(report, ref))
        o->geometry = bounded(geometry.normalized());
}

void ReportEdits::growToText(Report& report, const ObjectRefs& refs,
                             const std::function<QString(const QString&)>& shown)
{
    for (const ObjectRef& r : existing(report, refs)) {
        ReportObject* o = object(report, r);
        if (o->kind != ReportObject::Kind::Text)
            continue;
        // shown, when given, turns the stored text into the text to measure before its expressions
        // are counted as single characters.
        const QString text = measured(shown ? shown(o->text) : o->text);
        QRect g = o->geometry;
        const int needed = ReportFonts::neededHeight(*o, text);
        // Boxes only grow here; one that is taller than its text keeps its height.
        if (needed <= g.height())
            continue;
        g.setHeight(needed);
        o->geometry = bounded(g);
        ReportBand& band = report.pages[r.page].bands[r.band];
        // The band grows to hold the object's new bottom edge. Example: a band 40 high, with an
        // object at y 30 that is now 25 high, becomes 55 high.
        band.height =
            std::clamp(std::max(band.height, o->geometry.y() + o->geometry.height()), 0, kMaxLength);
    }
}

// Gives every object after the first a new geometry made from its own and the first one's, which
// the others follow; nothing happens with fewer than two objects.
namespace {
template <typename Change> void followTheFirst(Report& report, const ObjectRefs& refs, Change change)
{
    const ObjectRefs list = ReportEdits::existing(report, refs);
    if (list.size() < 2)
        return;
    // The anchor is the first valid reference in the order given, because existing keeps the first
    // occurrence of each.
    const QRect anchor = ReportEdits::object(report, list.first())->geometry;
    for (const ObjectRef& r : list.mid(1)) {
        ReportObject* o = ReportEdits::object(report, r);
        o->geometry = ReportEdits::bounded(change(o->geometry, anchor));
    }
}
} // namespace

void ReportEdits::align(Report& report, const ObjectRefs& refs, Align how)
{
    followTheFirst(report, refs, [how](QRect g, const QRect& anchor) {
        switch (how) {
        case Align::Left:
            g.moveLeft(anchor.left());
            break;
        case Align::Right:
            g.moveLeft(anchor.x() + anchor.width() - g.width());
            break;
        case Align::HCenter:
            // Example: with an anchor at x 100 and 80 wide, an object 40 wide moves to x 100 + (80
            // - 40) / 2 = 120.
            g.moveLeft(anchor.x() + (anchor.width() - g.width()) / 2);
            break;
        case Align::Top:
            g.moveTop(anchor.top());
            break;
        case Align::Bottom:
            g.moveTop(anchor.y() + anchor.height() - g.height());
            break;
        case Align::VCenter:
            g.moveTop(anchor.y() + (anchor.height() - g.height()) / 2);
            break;
        }
        return g;
    });
}

void ReportEdits::sameSize(Report& report, const ObjectRefs& refs, Size what)
{
    followTheFirst(report, refs, [what](QRect g, const QRect& anchor) {
        // Size::Both passes both tests, Size::Width only the first and Size::Height only the
        // second.
        if (what != Size::Height)
            g.setWidth(anchor.width());
        if (what != Size::Width)
            g.setHeight(anchor.height());
        return g;
    });
}

namespace {
// Takes the chosen objects out of each band, keeping their order among themselves, and puts them back
// above the others or beneath them; hands back where they stand afterwards.
ObjectRefs restack(Report& report, const ObjectRefs& refs, bool toFront)
{
    ObjectRefs out;
    const auto bands = byBand(ReportEdits::existing(report, refs));
    for (auto it = bands.begin(); it != bands.end(); ++it) {
        QList<ReportObject>& objects = report.pages[it.key().first].bands[it.key().second].objects;
        QList<ReportObject> moved;
        // Taking from the highest index down leaves the lower indices in place, and prepending
        // keeps the chosen objects in their order. Example: from A B C D, choosing 1 and 3 moves
        // [B, D] and leaves [A, C]; to the front this gives A C B D and returns indices 2 and 3.
        for (int i = int(it.value().size()) - 1; i >= 0; --i)
            moved.prepend(objects.takeAt(it.value()[i]));
        const int start = toFront ? int(objects.size()) : 0;
        objects = toFront ? objects + moved : moved + objects;
        for (int i = 0; i < moved.size(); ++i)
            out.append(ObjectRef{it.key().first, it.key().second, start + i});
    }
    return out;
}
} // namespace

ObjectRefs ReportEdits::bringToFront(Report& report, const ObjectRefs& refs)
{
    return restack(report, refs, true);
}

ObjectRefs ReportEdits::sendToBack(Report& report, const ObjectRefs& refs)
{
    return restack(report, refs, false);
}

void ReportEdits::remove(Report& report, const ObjectRefs& refs)
{
    const auto bands = byBand(existing(report, refs));
    for (auto it = bands.begin(); it != bands.end(); ++it) {
        QList<ReportObject>& objects = report.pages[it.key().first].bands[it.key().second].objects;
        // Removing from the highest index down keeps the smaller indices of the same band pointing
        // at the right objects.
        for (int i = int(it.value().size()) - 1; i >= 0; --i)
            objects.removeAt(it.value()[i]);
    }
}

ObjectRef ReportEdits::moveToBand(Report& report, const ObjectRef& ref, int band, const QPoint& topLeft)
{
    if (!isValid(report, ref) || !isValidBand(report, ref.page, band))
        return ref;
    // The object is taken out and appended to the target band at topLeft, which insert bounds.
    // With the same band as target, it moves to the end of that band's list, that is, to the
    // front.
    ReportObject o = report.pages[ref.page].bands[ref.band].objects.takeAt(ref.object);
    o.geometry.moveTopLeft(topLeft);
    return insert(report, ref.page, band, o);
}

int ReportEdits::addBand(Report& report, int page, int index, ReportBand::Kind kind)
{
    if (page < 0 || page >= report.pages.size())
        return -1;
    QList<ReportBand>& bands = report.pages[page].bands;
    ReportBand band;
    band.kind = kind;
    QSet<QString> used;
    for (const ReportBand& b : bands)
        used.insert(b.name);
    // Only this page's band names count: with Band1 and Band3 taken, the new band is Band2.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Band%1").arg(n);
        if (!used.contains(name)) {
            band.name = name;
            break;
        }
    }
    // An index of -1 puts the band first; one past the end appends it.
    const int at = std::clamp(index, 0, int(bands.size()));
    bands.insert(at, band);
    return at;
}

void ReportEdits::removeBand(Report& report, int page, int band)
{
    if (isValidBand(report, page, band))
        report.pages[page].bands.removeAt(band);
}

int ReportEdits::moveBand(Report& report, int page, int band, int step)
{
    if (!isValidBand(report, page, band))
        return band;
    QList<ReportBand>& bands = report.pages[page].bands;
    // A step past either end stops at that end. Example: band 0 with step -1 stays at 0 and
    // returns 0.
    const int to = std::clamp(band + step, 0, int(bands.size()) - 1);
    bands.move(band, to);
    return to;
}

void ReportEdits::setBandHeight(Report& report, int page, int band, int height)
{
    if (isValidBand(report, page, band))
        report.pages[page].bands[band].height = std::clamp(height, 0, kMaxLength);
}

QString ReportEdits::freeName(const Report& report, const QString& prefix)
{
    QSet<QString> used;
    report.forEachObject([&](const ReportObject& o) { used.insert(o.name); });
    // Names are checked against every object of the report, not only those of one band or page.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}
