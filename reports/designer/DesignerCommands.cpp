#include "DesignerCommands.h"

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

constexpr qint64 kMaxPictureFile = 16 * 1024 * 1024;

} // namespace

DesignerCommands::DesignerCommands(DesignerDocument* document, DesignerDialogs* dialogs,
                                   DesignerTranslate translate, QWidget* window)
    : QObject(window), m_document(document), m_dialogs(dialogs), m_translate(std::move(translate)),
      m_window(window)
{
}

void DesignerCommands::insert(const char* undoKey, ReportObject object)
{
    const int page = m_document->currentPage();
    const int current = m_document->currentBand();
    m_document->change(t(undoKey), [&](Report& report, ObjectRefs& selection) {
        if (report.pages.isEmpty())
            report.pages.append(ReportPage());
        int band = current;
        if (!ReportEdits::isValidBand(report, page, band))
            band = ReportEdits::addBand(report, page, 0, ReportBand::Kind::MasterData);
        object.name =
            ReportEdits::freeName(report, object.kind == ReportObject::Kind::Text ? QStringLiteral("Memo")
                                                                                  : QStringLiteral("Object"));
        selection = ObjectRefs{ReportEdits::insert(report, page, band, object)};
    });
}

void DesignerCommands::insertText(const QString& text)
{
    ReportObject o;
    o.kind = ReportObject::Kind::Text;
    o.geometry = QRect(0, 0, 400, 50);
    o.text = text.isEmpty() ? t("[DES_NEW_TEXT]") : text;
    insert("[DES_UNDO_INSERT]", o);
}

void DesignerCommands::insertLine()
{
    ReportObject o;
    o.kind = ReportObject::Kind::Line;
    o.geometry = QRect(0, 0, 400, 0);
    insert("[DES_UNDO_INSERT]", o);
}

void DesignerCommands::insertShape()
{
    ReportObject o;
    o.kind = ReportObject::Kind::Shape;
    o.geometry = QRect(0, 0, 200, 100);
    insert("[DES_UNDO_INSERT]", o);
}

void DesignerCommands::insertPicture()
{
    const QString fileName = m_dialogs->pictureFileName(
        m_window, t("[DES_INSERT_PICTURE]"),
        t("[DES_FILTER_PICTURES]") + QStringLiteral(" (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (!fileName.isEmpty())
        insertPictureFile(fileName);
}

void DesignerCommands::insertPictureFile(const QString& fileName)
{
    QFile file(fileName);
    QImage image;
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxPictureFile) {
        QImageReader reader(&file);
        reader.setAllocationLimit(256);
        image = reader.read();
    }
    if (image.isNull()) {
        m_dialogs->warning(m_window, t("[DES_TITLE]"),
                           t("[DES_PICTURE_FAILED]") + QLatin1Char('\n') + fileName);
        return;
    }
    // Templates hold their pictures as PNG, whatever the file was.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ReportObject o;
    o.kind = ReportObject::Kind::Picture;
    o.picture = png;
    // As large as the picture at 96 dots per inch, within 10 cm.
    QSize size(int(image.width() * 254 / 96), int(image.height() * 254 / 96));
    size = size.scaled(QSize(1000, 1000).boundedTo(size.expandedTo(QSize(1, 1))), Qt::KeepAspectRatio);
    o.geometry = QRect(QPoint(0, 0), size.expandedTo(QSize(ReportEdits::kMinSize, ReportEdits::kMinSize)));
    insert("[DES_UNDO_INSERT]", o);
}

void DesignerCommands::copy()
{
    QList<ReportObject> objects;
    for (const ObjectRef& r : m_document->selection())
        if (const ReportObject* o = ReportEdits::object(m_document->report(), r))
            objects.append(*o);
    if (!objects.isEmpty())
        QApplication::clipboard()->setMimeData(ClipboardFormat::toMimeData(objects));
}

void DesignerCommands::cut()
{
    if (m_document->selection().isEmpty())
        return;
    copy();
    m_document->change(t("[DES_UNDO_CUT]"), [](Report& report, ObjectRefs& selection) {
        ReportEdits::remove(report, selection);
        selection.clear();
    });
}

void DesignerCommands::paste()
{
    const QList<ReportObject> objects = ClipboardFormat::fromMimeData(QApplication::clipboard()->mimeData());
    if (objects.isEmpty())
        return;
    const int page = m_document->currentPage();
    const int current = m_document->currentBand();
    m_document->change(t("[DES_UNDO_PASTE]"), [&](Report& report, ObjectRefs& selection) {
        if (report.pages.isEmpty())
            report.pages.append(ReportPage());
        int band = current;
        if (!ReportEdits::isValidBand(report, page, band))
            band = ReportEdits::addBand(report, page, 0, ReportBand::Kind::MasterData);
        QList<ReportObject> placed = objects;
        // Pasted over the originals they would hide them: shift by one grid step.
        bool over = false;
        for (const ReportObject& o : placed)
            for (const ReportObject& existing : report.pages[page].bands[band].objects)
                over = over || existing.geometry == o.geometry;
        if (over)
            for (ReportObject& o : placed)
                o.geometry.translate(50, 50);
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
    if (report.pages.isEmpty())
        return;
    ObjectRefs all;
    for (int b = 0; b < report.pages[page].bands.size(); ++b)
        for (int i = 0; i < report.pages[page].bands[b].objects.size(); ++i)
            all.append(ObjectRef{page, b, i});
    m_document->setSelection(all);
}

void DesignerCommands::align(ReportEdits::Align how)
{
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
        added = ReportEdits::addBand(report, page, current + 1, kind);
        selection.clear();
    });
    m_document->setCurrentBand(added);
}

void DesignerCommands::removeBand()
{
    const int page = m_document->currentPage();
    const int band = m_document->currentBand();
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
        moved = ReportEdits::moveBand(report, page, band, step);
        selection.clear();
    });
    m_document->setCurrentBand(moved);
}
