/*
 * Implements the editing commands. Each one reads the current page and band from the document,
 * then hands DesignerDocument::change a function that edits a copy of the committed report and the
 * selection; the document records the result as one undo step, or applies only the new selection
 * when the report came out unchanged. Insertions share newObject for default sizes and insert for
 * placement, which makes a page or a MasterData band when there is none to hold the object.
 * Pictures go through askPictureFile and readPicture, which re-encode them as PNG and size them.
 * Page commands use changePages and name the page to show after the step.
 */
#include "DesignerCommands.h"

#include "MenuAccelerators.h"

#include "ClipboardFormat.h"
#include "DesignerDialogs.h"
#include "DesignerDocument.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QWidget>

namespace {

// Files larger than this are treated like unreadable pictures: readPicture shows its warning and
// nothing is inserted.
constexpr qint64 kMaxPictureFile = 16 * 1024 * 1024;

} // namespace

// The window is the Qt parent, so the commands are deleted with it; the document and dialogs are
// only pointed to.
DesignerCommands::DesignerCommands(DesignerDocument* document, DesignerDialogs* dialogs,
                                   DesignerTranslate translate, QWidget* window)
    : QObject(window), m_document(document), m_dialogs(dialogs), m_translate(std::move(translate)),
      m_window(window)
{
}

// Page and band are read before change because the lambda captures them by reference and runs
// inside that call. The object is taken by value, so setting its name affects only this copy.
void DesignerCommands::insert(const char* undoKey, ReportObject object, int band)
{
    const int page = m_document->currentPage();
    const int current = band >= 0 ? band : m_document->currentBand();
    m_document->change(t(undoKey), [&](Report& report, ObjectRefs& selection) {
        // A report with no pages gets an empty one, so the page index the document holds, which is
        // 0 then, names a real page.
        if (report.pages.isEmpty())
            report.pages.append(ReportPage());
        int target = current;
        // An invalid index, such as -1 on a page with no bands, makes a MasterData band at the top
        // of the page.
        if (!ReportEdits::isValidBand(report, page, target)) {
            target = ReportEdits::addBand(report, page, 0, ReportBand::Kind::MasterData);
            // The band made for the object holds it whole.
            ReportBand& made = report.pages[page].bands[target];
            // For example, a new text at y 0 with height 50 leaves the band at least 50 high.
            made.height = std::max(made.height, object.geometry.y() + object.geometry.height());
        }
        // freeName returns a name not yet used in the report, built on Memo for text, Barcode for
        // barcodes and Object for every other kind.
        object.name =
            ReportEdits::freeName(report, object.kind == ReportObject::Kind::Text      ? QStringLiteral("Memo")
                                   : object.kind == ReportObject::Kind::Barcode ? QStringLiteral("Barcode")
                                                                                : QStringLiteral("Object"));
        // The selection becomes just the new object, at the reference that ReportEdits::insert
        // returns.
        selection = ObjectRefs{ReportEdits::insert(report, page, target, object)};
    });
}

// Sizes are in tenths of a millimetre, so the default text is 40 mm by 5 mm, and every object
// starts at its band's top-left corner. A height of 0 makes the default line horizontal.
ReportObject DesignerCommands::newObject(ReportObject::Kind kind) const
{
    ReportObject o;
    o.kind = kind;
    switch (kind) {
    case ReportObject::Kind::Text:
        o.geometry = QRect(0, 0, 400, 50);
        o.text = t("[DES_NEW_TEXT]");
        break;
    case ReportObject::Kind::Line:
        o.geometry = QRect(0, 0, 400, 0);
        break;
    case ReportObject::Kind::Shape:
        o.geometry = QRect(0, 0, 200, 100);
        break;
    case ReportObject::Kind::Picture:
        o.geometry = QRect(0, 0, 200, 200);
        break;
    case ReportObject::Kind::Barcode:
        // A value that every kind takes, for the user to replace by a field or an expression.
        o.geometry = QRect(0, 0, 500, 150);
        o.text = QStringLiteral("12345670");
        o.hAlign = ReportObject::HAlign::Center;
        break;
    }
    return o;
}

void DesignerCommands::insertText(const QString& text)
{
    ReportObject o = newObject(ReportObject::Kind::Text);
    // An empty argument keeps the translated default text.
    if (!text.isEmpty())
        o.text = text;
    insert("[DES_UNDO_INSERT]", o);
}

void DesignerCommands::insertLine()
{
    insert("[DES_UNDO_INSERT]", newObject(ReportObject::Kind::Line));
}

void DesignerCommands::insertShape()
{
    insert("[DES_UNDO_INSERT]", newObject(ReportObject::Kind::Shape));
}

void DesignerCommands::insertBarcode()
{
    insert("[DES_UNDO_INSERT]", newObject(ReportObject::Kind::Barcode));
}

QString DesignerCommands::askPictureFile()
{
    // The filter is the translated label followed by the file patterns, for example "Pictures
    // (*.png *.jpg *.jpeg *.bmp *.gif)".
    return m_dialogs->pictureFileName(m_window, MenuAccelerators::title(t("[DES_INSERT_PICTURE]")),
                                      t("[DES_FILTER_PICTURES]") +
                                          QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif)"));
}

void DesignerCommands::insertPicture()
{
    const QString fileName = askPictureFile();
    // A cancelled dialog gives an empty name and changes nothing, without a warning.
    if (!fileName.isEmpty())
        insertPictureFile(fileName);
}

bool DesignerCommands::readPicture(const QString& fileName, QByteArray* png, QSize* size)
{
    QFile file(fileName);
    QImage image;
    // A file that cannot be opened or is over the size limit leaves image null and takes the
    // warning path. setAllocationLimit caps the memory, in megabytes, that decoding the image may
    // take.
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPictureFile) {
        QImageReader reader(&file);
        reader.setAllocationLimit(256);
        image = reader.read();
    }
    if (image.isNull()) {
        m_dialogs->warning(m_window, t("[DES_TITLE]"),
                           t("[DES_PICTURE_FAILED]") + QLatin1Char('\n') + fileName);
        return false;
    }
    // Templates hold their pictures as PNG, whatever the file was.
    QBuffer buffer(png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG bytes are written straight into the caller's array through the buffer.
    image.save(&buffer, "PNG");
    // As large as the picture at 96 dots per inch, within 10 cm.
    QSize natural(int(image.width() * 254 / 96), int(image.height() * 254 / 96));
    // Pixels become tenths of a millimetre at 96 dpi: 960 by 480 pixels gives 2540 by 1270, which
    // is scaled into 1000 by 1000 to 1000 by 500. The bound is never larger than the natural size,
    // so 96 by 48 pixels stays 254 by 127. Afterwards each side is raised to at least
    // ReportEdits::kMinSize.
    natural =
        natural.scaled(QSize(1000, 1000).boundedTo(natural.expandedTo(QSize(1, 1))), Qt::KeepAspectRatio);
    *size = natural.expandedTo(QSize(ReportEdits::kMinSize, ReportEdits::kMinSize));
    return true;
}

void DesignerCommands::insertPictureFile(const QString& fileName)
{
    ReportObject o = newObject(ReportObject::Kind::Picture);
    QSize size;
    if (!readPicture(fileName, &o.picture, &size))
        return;
    // The picture keeps the size that readPicture found, at the band's top-left corner.
    o.geometry = QRect(QPoint(0, 0), size);
    insert("[DES_UNDO_INSERT]", o);
}

void DesignerCommands::placeObject(ReportObject::Kind kind, int band, const QRect& rect, bool sized)
{
    ReportObject o = newObject(kind);
    // The file is asked for before anything else, so a cancelled dialog or an unreadable file
    // inserts nothing.
    if (kind == ReportObject::Kind::Picture) {
        const QString fileName = askPictureFile();
        QSize size;
        if (fileName.isEmpty() || !readPicture(fileName, &o.picture, &size))
            return;
        o.geometry.setSize(size);
    }
    if (!sized) {
        // An unsized click keeps the default size, or the picture's size, with its corner where
        // the user clicked.
        o.geometry.moveTopLeft(rect.topLeft());
    } else if (kind == ReportObject::Kind::Line) {
        // A line drawn with the mouse runs across or down, whichever way it went further.
        o.geometry = rect.width() >= rect.height() ? QRect(rect.topLeft(), QSize(rect.width(), 0))
                                                   : QRect(rect.topLeft(), QSize(0, rect.height()));
        // A line shorter than kMinSize in total gets width kMinSize, so a click that barely moved
        // still gives a visible line.
        if (o.geometry.width() + o.geometry.height() < ReportEdits::kMinSize)
            o.geometry.setWidth(ReportEdits::kMinSize);
    } else {
        o.geometry = QRect(rect.topLeft(),
                           rect.size().expandedTo(QSize(ReportEdits::kMinSize, ReportEdits::kMinSize)));
    }
    o.geometry = ReportEdits::bounded(o.geometry);
    // The band is passed on explicitly; insert adds a band when this one is not valid.
    insert("[DES_UNDO_INSERT]", o, band);
}

void DesignerCommands::copy()
{
    QList<ReportObject> objects;
    // References to objects that no longer exist are skipped, and an empty result leaves the
    // clipboard as it was.
    for (const ObjectRef& r : m_document->selection())
        if (const ReportObject* o = ReportEdits::object(m_document->report(), r))
            objects.append(*o);
    if (!objects.isEmpty())
        QApplication::clipboard()->setMimeData(ClipboardFormat::toMimeData(objects));
}

void DesignerCommands::cut()
{
    // Returns before copy, so cutting with nothing selected also leaves the clipboard as it was.
    if (m_document->selection().isEmpty())
        return;
    copy();
    m_document->change(t("[DES_UNDO_CUT]"), [](Report& report, ObjectRefs& selection) {
        // The selection is cleared because its references named the objects that were just
        // removed.
        ReportEdits::remove(report, selection);
        selection.clear();
    });
}

void DesignerCommands::paste()
{
    const QList<ReportObject> objects = ClipboardFormat::fromMimeData(QApplication::clipboard()->mimeData());
    // When the clipboard holds no objects in the designer's format, nothing is recorded.
    if (objects.isEmpty())
        return;
    const int page = m_document->currentPage();
    const int current = m_document->currentBand();
    m_document->change(t("[DES_UNDO_PASTE]"), [&](Report& report, ObjectRefs& selection) {
        if (report.pages.isEmpty())
            report.pages.append(ReportPage());
        int band = current;
        // The band is chosen as in insert, but the new band is not made taller to fit what is
        // pasted.
        if (!ReportEdits::isValidBand(report, page, band))
            band = ReportEdits::addBand(report, page, 0, ReportBand::Kind::MasterData);
        QList<ReportObject> placed = objects;
        // Pasted over the originals they would hide them: shift by one grid step.
        bool over = false;
        // If any pasted object has exactly the geometry of an object already in the band, every
        // pasted object moves by 50 both ways. Copying and pasting into the same band therefore
        // puts the copies 5 mm right of and below the originals.
        for (const ReportObject& o : placed)
            for (const ReportObject& existing : report.pages[page].bands[band].objects)
                over = over || existing.geometry == o.geometry;
        if (over)
            for (ReportObject& o : placed)
                o.geometry.translate(50, 50);
        // The selection becomes every pasted object.
        selection = ReportEdits::insertAll(report, page, band, placed);
    });
}

void DesignerCommands::remove()
{
    if (m_document->selection().isEmpty())
        return;
    m_document->change(t("[DES_UNDO_DELETE]"), [](Report& report, ObjectRefs& selection) {
        ReportEdits::remove(report, selection);
        selection.clear();
    });
}

void DesignerCommands::selectAll()
{
    const Report& report = m_document->report();
    const int page = m_document->currentPage();
    // With no pages there is nothing to select; otherwise the current page is taken to be in
    // range.
    if (report.pages.isEmpty())
        return;
    ObjectRefs all;
    // The references come in band order, then object order, so setSelection makes the band of the
    // last reference the current band.
    for (int b = 0; b < report.pages[page].bands.size(); ++b)
        for (int i = 0; i < report.pages[page].bands[b].objects.size(); ++i)
            all.append(ObjectRef{page, b, i});
    // Selecting is not an edit, so it goes straight to the document and makes no undo step.
    m_document->setSelection(all);
}

void DesignerCommands::align(ReportEdits::Align how)
{
    // When the alignment moves nothing, change sees an unchanged report and records no step.
    m_document->change(t("[DES_UNDO_ALIGN]"), [how](Report& report, ObjectRefs& selection) {
        ReportEdits::align(report, selection, how);
    });
}

void DesignerCommands::sameSize(ReportEdits::Size what)
{
    m_document->change(t("[DES_UNDO_SIZE]"), [what](Report& report, ObjectRefs& selection) {
        ReportEdits::sameSize(report, selection, what);
    });
}

void DesignerCommands::bringToFront()
{
    m_document->change(t("[DES_UNDO_ORDER]"), [](Report& report, ObjectRefs& selection) {
        // Reordering changes object indices, so the selection is replaced by the references
        // returned for the moved objects.
        selection = ReportEdits::bringToFront(report, selection);
    });
}

void DesignerCommands::sendToBack()
{
    m_document->change(t("[DES_UNDO_ORDER]"), [](Report& report, ObjectRefs& selection) {
        selection = ReportEdits::sendToBack(report, selection);
    });
}

void DesignerCommands::addBand(ReportBand::Kind kind)
{
    const int page = m_document->currentPage();
    const int current = m_document->currentBand();
    int added = -1;
    m_document->change(t("[DES_UNDO_ADD_BAND]"), [&](Report& report, ObjectRefs& selection) {
        if (report.pages.isEmpty())
            report.pages.append(ReportPage());
        // The band goes below the current one; with no current band, -1 plus 1 puts it at the top.
        // added is set inside the lambda, which runs before change returns.
        added = ReportEdits::addBand(report, page, current + 1, kind);
        selection.clear();
    });
    // setCurrentBand ignores an index that is not a band of the page shown.
    m_document->setCurrentBand(added);
}

void DesignerCommands::removeBand()
{
    const int page = m_document->currentPage();
    const int band = m_document->currentBand();
    // Checked against the document first, so an invalid current band records no step.
    if (!ReportEdits::isValidBand(m_document->report(), page, band))
        return;
    m_document->change(t("[DES_UNDO_REMOVE_BAND]"), [&](Report& report, ObjectRefs& selection) {
        ReportEdits::removeBand(report, page, band);
        selection.clear();
    });
}

void DesignerCommands::moveBand(int step)
{
    const int page = m_document->currentPage();
    const int band = m_document->currentBand();
    int moved = band;
    m_document->change(t("[DES_UNDO_MOVE_BAND]"), [&](Report& report, ObjectRefs& selection) {
        // The current band follows the band to its new index, as returned by
        // ReportEdits::moveBand.
        moved = ReportEdits::moveBand(report, page, band, step);
        selection.clear();
    });
    m_document->setCurrentBand(moved);
}

void DesignerCommands::addPage()
{
    const int page = m_document->currentPage();
    m_document->changePages(
        t("[DES_UNDO_ADD_PAGE]"),
        [page](Report& report) {
            ReportPage added;
            // The new page copies the paper, orientation and margins of the current page when that
            // page exists, otherwise it keeps the defaults of ReportPage.
            if (page >= 0 && page < report.pages.size()) {
                const ReportPage& current = report.pages[page];
                added.paper = current.paper;
                added.orientation = current.orientation;
                added.margins = current.margins;
            }
            // With current page 0 of one page, the new page goes to index 1 and page 1 is shown.
            // With no pages, the insert index is limited to 0, and the document clamps the page to
            // show to 0.
            report.pages.insert(std::min<qsizetype>(page + 1, report.pages.size()), added);
        },
        page + 1);
}

void DesignerCommands::removePage()
{
    const int page = m_document->currentPage();
    // Fewer than two pages: the last page always stays.
    if (m_document->report().pages.size() < 2)
        return;
    m_document->changePages(
        t("[DES_UNDO_REMOVE_PAGE]"), [page](Report& report) { report.pages.removeAt(page); },
        std::max(0, page - 1));
}
