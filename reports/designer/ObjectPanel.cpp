/*
 * Builds the property form for the chosen objects and keeps it and the document in step in both
 * directions. Each field's signal goes through edit, or editGeometry for the four size boxes,
 * which applies one change to every chosen object inside a single document change. The document's
 * reportChanged and selectionChanged signals call load, which refills every field from the first
 * chosen object. While load runs, m_loading is set, so the signals raised by its own setters are
 * not taken for user edits. Lengths are held in tenths of a millimetre and shown in millimetres.
 */
#include "ObjectPanel.h"

#include "ColorButton.h"
#include "DesignerDocument.h"
#include "ExpressionEditor.h"
#include "ReportEdits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

namespace {

// A spin box for a length in millimetres with one decimal, that is whole tenths. Keyboard tracking
// is off, so valueChanged fires only when typing is finished (Enter or leaving the field), not at
// each keystroke, and a typed value makes one undo step.
QDoubleSpinBox* millimetres(QWidget* parent, double min = 0)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(min, ReportEdits::kMaxLength / 10.0);
    box->setDecimals(1);
    box->setSingleStep(1.0);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

// Converts the shown millimetres to whole tenths by rounding rather than truncating: 12.3 times 10
// can come out just under 123 in floating point, and a plain cast would give 122.
int tenths(const QDoubleSpinBox* box)
{
    return int(std::lround(box->value() * 10));
}

} // namespace

ObjectPanel::ObjectPanel(DesignerDocument* document, DesignerHost* host, DesignerTranslate translate,
                         QWidget* parent)
    : QWidget(parent), m_document(document), m_host(host), m_translate(std::move(translate))
{
    auto* form = new QFormLayout(this);
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // Each row's label is the buddy of its field, so the label's accelerator focuses the field.
    // The field's accessible name is the label text without its '&' marks.
    const auto row = [&](const char* key, QWidget* field) {
        auto* label = new QLabel(t(key), this);
        label->setBuddy(field);
        field->setAccessibleName(label->text().remove(QLatin1Char('&')));
        form->addRow(label, field);
    };
    m_x = millimetres(this);
    m_y = millimetres(this);
    m_width = millimetres(this);
    m_height = millimetres(this);
    row("[DES_PROP_X]", m_x);
    row("[DES_PROP_Y]", m_y);
    row("[DES_PROP_WIDTH]", m_width);
    row("[DES_PROP_HEIGHT]", m_height);
    // All four boxes share editGeometry, which works out for itself which of them changed.
    for (QDoubleSpinBox* box : {m_x, m_y, m_width, m_height})
        connect(box, &QDoubleSpinBox::valueChanged, this, &ObjectPanel::editGeometry);

    // The text line and the button that opens the expression editor share one form row; the
    // label's buddy is the line.
    auto* textRow = new QWidget(this);
    auto* textLayout = new QHBoxLayout(textRow);
    textLayout->setContentsMargins(0, 0, 0, 0);
    m_text = new QLineEdit(textRow);
    m_textButton = new QToolButton(textRow);
    m_textButton->setText(QStringLiteral("…"));
    m_textButton->setToolTip(t("[DES_EXPRESSION_HINT]"));
    m_textButton->setAccessibleName(t("[DES_EXPRESSION]"));
    textLayout->addWidget(m_text);
    textLayout->addWidget(m_textButton);
    auto* textLabel = new QLabel(t("[DES_PROP_TEXT]"), this);
    textLabel->setBuddy(m_text);
    m_text->setAccessibleName(textLabel->text().remove(QLatin1Char('&')));
    form->addRow(textLabel, textRow);
    // The text is read once before edit runs, because the callback is applied once for each chosen
    // object.
    connect(m_text, &QLineEdit::editingFinished, this, [this] {
        const QString text = m_text->text();
        edit("[DES_UNDO_TEXT]", Fit::GrowToText, [&](ReportObject& o) {
            // A one-line box cannot show several lines: keep them when the line itself is unchanged.
            if (o.text.split(QLatin1Char('\n')).join(QLatin1Char(' ')) != text)
                o.text = text;
        });
    });
    connect(m_textButton, &QToolButton::clicked, this, &ObjectPanel::editText);

    m_font = new QFontComboBox(this);
    row("[DES_PROP_FONT]", m_font);
    // Font, size and the three style boxes use GrowToText, because a larger or bolder font can
    // need a taller box.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        edit("[DES_UNDO_FONT]", Fit::GrowToText, [&](ReportObject& o) { o.fontFamily = f.family(); });
    });
    m_size = new QDoubleSpinBox(this);
    m_size->setRange(1, 400);
    m_size->setDecimals(1);
    m_size->setKeyboardTracking(false);
    row("[DES_PROP_SIZE]", m_size);
    connect(m_size, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        edit("[DES_UNDO_FONT]", Fit::GrowToText, [&](ReportObject& o) { o.fontSize = v; });
    });
    auto* styles = new QWidget(this);
    auto* stylesLayout = new QHBoxLayout(styles);
    stylesLayout->setContentsMargins(0, 0, 0, 0);
    m_bold = new QCheckBox(t("[DES_PROP_BOLD]"), styles);
    m_italic = new QCheckBox(t("[DES_PROP_ITALIC]"), styles);
    m_underline = new QCheckBox(t("[DES_PROP_UNDERLINE]"), styles);
    for (QCheckBox* box : {m_bold, m_italic, m_underline})
        stylesLayout->addWidget(box);
    form->addRow(styles);
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) {
        edit("[DES_UNDO_FONT]", Fit::GrowToText, [&](ReportObject& o) { o.bold = on; });
    });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool on) {
        edit("[DES_UNDO_FONT]", Fit::GrowToText, [&](ReportObject& o) { o.italic = on; });
    });
    connect(m_underline, &QCheckBox::toggled, this, [this](bool on) {
        edit("[DES_UNDO_FONT]", Fit::GrowToText, [&](ReportObject& o) { o.underline = on; });
    });

    m_textColor = new ColorButton(t("[DES_PROP_TEXTCOLOR]"), QString(), this);
    row("[DES_PROP_TEXTCOLOR]", m_textColor);
    // Colours do not change text metrics, so they keep the objects' sizes.
    connect(m_textColor, &ColorButton::colorPicked, this,
            [this](const QColor& c) { edit("[DES_UNDO_COLOR]", [&](ReportObject& o) { o.textColor = c; }); });
    m_fillColor = new ColorButton(t("[DES_PROP_FILLCOLOR]"), t("[DES_NO_COLOR]"), this);
    row("[DES_PROP_FILLCOLOR]", m_fillColor);
    connect(m_fillColor, &ColorButton::colorPicked, this,
            [this](const QColor& c) { edit("[DES_UNDO_COLOR]", [&](ReportObject& o) { o.fillColor = c; }); });

    auto* frame = new QWidget(this);
    auto* frameLayout = new QGridLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // sideKeys and sides run in the same order, so checkbox i sets bit sides[i]. The grid puts two
    // per row: left and top in the first row, right and bottom in the second.
    const char* sideKeys[4] = {"[DES_FRAME_LEFT]", "[DES_FRAME_TOP]", "[DES_FRAME_RIGHT]",
                               "[DES_FRAME_BOTTOM]"};
    const int sides[4] = {ReportObject::FrameLeft, ReportObject::FrameTop, ReportObject::FrameRight,
                          ReportObject::FrameBottom};
    for (int i = 0; i < 4; ++i) {
        m_frame[i] = new QCheckBox(t(sideKeys[i]), frame);
        frameLayout->addWidget(m_frame[i], i / 2, i % 2);
        const int side = sides[i];
        connect(m_frame[i], &QCheckBox::toggled, this, [this, side](bool on) {
            // Only this side's bit is set or cleared on each object, so the other sides keep
            // whatever each object already had.
            edit("[DES_UNDO_FRAME]",
                 [&](ReportObject& o) { o.frameSides = on ? o.frameSides | side : o.frameSides & ~side; });
        });
    }
    auto* frameLabel = new QLabel(t("[DES_PROP_FRAME]"), this);
    // The frame label's accelerator moves focus to the first checkbox, the left side.
    frameLabel->setBuddy(m_frame[0]);
    form->addRow(frameLabel, frame);
    m_frameWidth = millimetres(this);
    // This range is narrower than the other lengths: 0 to 10 mm in steps of 0.1 mm, that is one
    // tenth per step.
    m_frameWidth->setRange(0, 10);
    m_frameWidth->setSingleStep(0.1);
    row("[DES_PROP_FRAMEWIDTH]", m_frameWidth);
    connect(m_frameWidth, &QDoubleSpinBox::valueChanged, this, [this] {
        const int width = tenths(m_frameWidth);
        edit("[DES_UNDO_FRAME]", [&](ReportObject& o) { o.frameWidth = width; });
    });
    m_frameColor = new ColorButton(t("[DES_PROP_FRAMECOLOR]"), QString(), this);
    row("[DES_PROP_FRAMECOLOR]", m_frameColor);
    connect(m_frameColor, &ColorButton::colorPicked, this, [this](const QColor& c) {
        edit("[DES_UNDO_FRAME]", [&](ReportObject& o) { o.frameColor = c; });
    });

    m_hAlign = new QComboBox(this);
    m_hAlign->addItems(
        {t("[DES_ALIGN_LEFT]"), t("[DES_ALIGN_CENTER]"), t("[DES_ALIGN_RIGHT]"), t("[DES_ALIGN_JUSTIFY]")});
    row("[DES_PROP_HALIGN]", m_hAlign);
    // activated is emitted only for a user's choice, not for setCurrentIndex from load. The row
    // index is cast straight to the enum, so the items must stay in the enum's order.
    connect(m_hAlign, &QComboBox::activated, this, [this](int i) {
        edit("[DES_UNDO_ALIGNMENT]", [&](ReportObject& o) { o.hAlign = ReportObject::HAlign(i); });
    });
    m_vAlign = new QComboBox(this);
    m_vAlign->addItems({t("[DES_ALIGN_TOP]"), t("[DES_ALIGN_MIDDLE]"), t("[DES_ALIGN_BOTTOM]")});
    row("[DES_PROP_VALIGN]", m_vAlign);
    connect(m_vAlign, &QComboBox::activated, this, [this](int i) {
        edit("[DES_UNDO_ALIGNMENT]", [&](ReportObject& o) { o.vAlign = ReportObject::VAlign(i); });
    });
    m_wrap = new QCheckBox(t("[DES_PROP_WRAP]"), this);
    m_stretch = new QCheckBox(t("[DES_PROP_STRETCH]"), this);
    form->addRow(m_wrap);
    form->addRow(m_stretch);
    connect(m_wrap, &QCheckBox::toggled, this, [this](bool on) {
        edit("[DES_UNDO_WRAP]", Fit::GrowToText, [&](ReportObject& o) { o.wordWrap = on; });
    });
    connect(m_stretch, &QCheckBox::toggled, this,
            [this](bool on) { edit("[DES_UNDO_STRETCH]", [&](ReportObject& o) { o.stretch = on; }); });
    m_format = new QLineEdit(this);
    m_format->setToolTip(t("[DES_PROP_FORMAT_HINT]"));
    row("[DES_PROP_FORMAT]", m_format);
    connect(m_format, &QLineEdit::editingFinished, this, [this] {
        const QString format = m_format->text();
        edit("[DES_UNDO_FORMAT]", [&](ReportObject& o) { o.displayFormat = format; });
    });
    m_shape = new QComboBox(this);
    m_shape->addItems({t("[DES_SHAPE_RECT]"), t("[DES_SHAPE_ROUNDRECT]"), t("[DES_SHAPE_ELLIPSE]")});
    row("[DES_PROP_SHAPE]", m_shape);
    // The kind check keeps a mixed selection from giving a shape to objects that are not shapes;
    // those objects are left as they are.
    connect(m_shape, &QComboBox::activated, this, [this](int i) {
        edit("[DES_UNDO_SHAPE]", [&](ReportObject& o) {
            if (o.kind == ReportObject::Kind::Shape)
                o.shape = ReportObject::Shape(i);
        });
    });

    m_symbology = new QComboBox(this);
    // In the order of ReportObject::Symbology.
    m_symbology->addItems({QStringLiteral("Code 128"), QStringLiteral("EAN-13"), QStringLiteral("EAN-8"),
                           QStringLiteral("QR")});
    row("[DES_PROP_SYMBOLOGY]", m_symbology);
    // Only barcodes take the symbology; other chosen objects in the same undo step stay unchanged.
    connect(m_symbology, &QComboBox::activated, this, [this](int i) {
        edit("[DES_UNDO_BARCODE]", [&](ReportObject& o) {
            if (o.kind == ReportObject::Kind::Barcode)
                o.symbology = ReportObject::Symbology(i);
        });
    });
    m_humanReadable = new QCheckBox(t("[DES_PROP_HUMAN_READABLE]"), this);
    form->addRow(m_humanReadable);
    connect(m_humanReadable, &QCheckBox::toggled, this, [this](bool on) {
        edit("[DES_UNDO_BARCODE]", [&](ReportObject& o) {
            if (o.kind == ReportObject::Kind::Barcode)
                o.humanReadable = on;
        });
    });

    // Any change of the report, including undo and the canvas's drags, and any new selection
    // refill the form.
    connect(m_document, &DesignerDocument::reportChanged, this, &ObjectPanel::load);
    connect(m_document, &DesignerDocument::selectionChanged, this, &ObjectPanel::load);
    load();
}

// Returns without a change while load fills the fields, because its setters raise the same signals
// a user does, and also when nothing is chosen. Otherwise the callback runs on each chosen object
// that still resolves, inside one document change under the translated undoKey. With GrowToText,
// growing happens once at the end, after every object has its new value.
void ObjectPanel::edit(const char* undoKey, Fit fit, const std::function<void(ReportObject&)>& change)
{
    if (m_loading || m_document->selection().isEmpty())
        return;
    m_document->change(t(undoKey), [&](Report& report, ObjectRefs& selection) {
        for (const ObjectRef& r : selection)
            if (ReportObject* o = ReportEdits::object(report, r))
                change(*o);
        if (fit == Fit::GrowToText)
            ReportEdits::growToText(report, selection, m_translate);
    });
}

void ObjectPanel::editGeometry()
{
    if (m_loading || m_document->selection().isEmpty())
        return;
    // Only what the user changed applies to every chosen object; the rest keeps each object's own value.
    const ReportObject* first = ReportEdits::object(m_document->report(), m_document->selection().first());
    if (!first)
        return;
    // The boxes are compared with the first object's geometry, which is what load showed, so any
    // field that differs is the one the user changed. Example: three objects are chosen and the
    // first is at x 100. Setting X to 15.0 mm gives now.x 150, so every object moves to x 150
    // while keeping its own y, width and height.
    const QRect was = first->geometry;
    const QRect now(tenths(m_x), tenths(m_y), tenths(m_width), tenths(m_height));
    m_document->change(t("[DES_UNDO_GEOMETRY]"), [&](Report& report, ObjectRefs& selection) {
        for (const ObjectRef& r : selection) {
            ReportObject* o = ReportEdits::object(report, r);
            if (!o)
                continue;
            QRect g = o->geometry;
            // moveLeft and moveTop keep the width and height; setWidth and setHeight keep the
            // top-left corner.
            if (now.x() != was.x())
                g.moveLeft(now.x());
            if (now.y() != was.y())
                g.moveTop(now.y());
            if (now.width() != was.width())
                g.setWidth(now.width());
            if (now.height() != was.height())
                g.setHeight(now.height());
            ReportEdits::setGeometry(report, r, g);
        }
    });
}

void ObjectPanel::editText()
{
    // Only the first chosen object's text is offered, and only for text and barcode objects; any
    // other kind returns without opening a dialog.
    const ObjectRefs& selection = m_document->selection();
    const ReportObject* o =
        selection.isEmpty() ? nullptr : ReportEdits::object(m_document->report(), selection.first());
    if (!o || (o->kind != ReportObject::Kind::Text && o->kind != ReportObject::Kind::Barcode))
        return;
    ExpressionEditor editor(m_host, m_translate, ExpressionEditor::Mode::Text, this);
    editor.setText(o->text);
    // The dialog runs modally, and cancelling it changes nothing.
    if (editor.exec() != QDialog::Accepted)
        return;
    const QString text = editor.text();
    // The accepted text goes to every chosen text or barcode object and leaves the other kinds
    // alone.
    edit("[DES_UNDO_TEXT]", Fit::GrowToText, [&](ReportObject& object) {
        if (object.kind == ReportObject::Kind::Text || object.kind == ReportObject::Kind::Barcode)
            object.text = text;
    });
}

void ObjectPanel::load()
{
    // Stays set for the whole refill, so edit and editGeometry ignore the signals raised by the
    // setters below.
    m_loading = true;
    const ObjectRefs& selection = m_document->selection();
    const ReportObject* o =
        selection.isEmpty() ? nullptr : ReportEdits::object(m_document->report(), selection.first());
    // With nothing chosen the panel is disabled and shows the values of a default-constructed
    // object.
    setEnabled(o != nullptr);
    const ReportObject shown = o ? *o : ReportObject();
    // Geometry is stored in tenths; dividing by 10 gives the millimetres the boxes show.
    m_x->setValue(shown.geometry.x() / 10.0);
    m_y->setValue(shown.geometry.y() / 10.0);
    m_width->setValue(shown.geometry.width() / 10.0);
    m_height->setValue(shown.geometry.height() / 10.0);
    const bool text = shown.kind == ReportObject::Kind::Text;
    const bool barcode = shown.kind == ReportObject::Kind::Barcode;
    // A one-line field cannot show several lines, so line breaks appear as spaces. The
    // editingFinished handler compares against this same joined form.
    m_text->setText(shown.text.split(QLatin1Char('\n')).join(QLatin1Char(' ')));
    // The first list enables the text-only fields for text objects; the second turns the fields a
    // barcode also uses back on for barcodes. Fill colour and the frame fields are in neither
    // list, so they follow the panel's enabled state for every kind.
    for (QWidget* w : QList<QWidget*>{m_text, m_textButton, m_font, m_size, m_bold, m_italic, m_underline,
                                      m_textColor, m_hAlign, m_vAlign, m_wrap, m_stretch, m_format})
        w->setEnabled(text);
    // A barcode's value is written like a text, and its human-readable line has a font and colour.
    for (QWidget* w : QList<QWidget*>{m_text, m_textButton, m_font, m_size, m_textColor})
        w->setEnabled(text || barcode);
    m_font->setCurrentFont(QFont(shown.fontFamily));
    m_size->setValue(shown.fontSize);
    m_bold->setChecked(shown.bold);
    m_italic->setChecked(shown.italic);
    m_underline->setChecked(shown.underline);
    m_textColor->setColor(shown.textColor);
    m_fillColor->setColor(shown.fillColor);
    const int sides[4] = {ReportObject::FrameLeft, ReportObject::FrameTop, ReportObject::FrameRight,
                          ReportObject::FrameBottom};
    for (int i = 0; i < 4; ++i)
        m_frame[i]->setChecked(shown.frameSides & sides[i]);
    // The frame width is also stored in tenths.
    m_frameWidth->setValue(shown.frameWidth / 10.0);
    m_frameColor->setColor(shown.frameColor);
    m_hAlign->setCurrentIndex(int(shown.hAlign));
    m_vAlign->setCurrentIndex(int(shown.vAlign));
    m_wrap->setChecked(shown.wordWrap);
    m_stretch->setChecked(shown.stretch);
    m_format->setText(shown.displayFormat);
    m_shape->setCurrentIndex(int(shown.shape));
    m_shape->setEnabled(shown.kind == ReportObject::Kind::Shape);
    m_symbology->setCurrentIndex(int(shown.symbology));
    m_humanReadable->setChecked(shown.humanReadable);
    m_symbology->setEnabled(barcode);
    m_humanReadable->setEnabled(barcode);
    // Cleared only after every field has been set.
    m_loading = false;
}
