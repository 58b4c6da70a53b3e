/*
 * Builds a form that shows the current page's setup and the report's title, and writes each change
 * the user makes back into the document as one named undo step. load fills every field from the
 * report whenever the document signals a change, with m_loading set so the value signals it fires
 * make no edits. Paper presets and label sheets are picked in their combo boxes by matching the
 * page's values exactly, falling back to the custom entry at the end of each list. Every edit goes
 * through edit, which does nothing while loading or when the report has no pages.
 */
#include "PagePanel.h"

#include "DesignerDocument.h"
#include "ReportEdits.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <cmath>

namespace {

// A preset paper: the name shown in the combo box and its size in tenths of a millimetre, width by
// height.
struct Paper
{
    const char* name;
    QSize size;
};
// Combo index i is kPapers[i], so the order here is the order shown; the index one past the end is
// the custom entry added after them.
const Paper kPapers[] = {{"A4", {2100, 2970}},
                         {"A5", {1480, 2100}},
                         {"A3", {2970, 4200}},
                         {"Letter", {2159, 2794}},
                         {"Legal", {2159, 3556}}};

// A spin box in millimetres up to ReportEdits::kMaxLength tenths, with one decimal; keyboard
// tracking is off so valueChanged fires once typing is done rather than on each keystroke.
QDoubleSpinBox* millimetres(QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, ReportEdits::kMaxLength / 10.0);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

// Millimetres to whole tenths, rounded to nearest: 21.04 mm gives 210.4, stored as 210.
int tenths(const QDoubleSpinBox* box)
{
    return int(std::lround(box->value() * 10));
}

} // namespace

PagePanel::PagePanel(DesignerDocument* document, DesignerTranslate translate, QWidget* parent)
    : QWidget(parent), m_document(document), m_translate(std::move(translate))
{
    auto* form = new QFormLayout(this);
    // Adds a translated label as the field's buddy, so its & mnemonic moves focus there; the
    // accessible name is the label text without the &.
    const auto row = [&](const char* key, QWidget* field) {
        auto* label = new QLabel(t(key), this);
        label->setBuddy(field);
        field->setAccessibleName(label->text().remove(QLatin1Char('&')));
        form->addRow(label, field);
    };
    m_title = new QLineEdit(this);
    row("[DES_REPORT_TITLE]", m_title);
    // The title is committed once editing finishes, not on each keystroke.
    connect(m_title, &QLineEdit::editingFinished, this, [this] {
        const QString title = m_title->text();
        edit("[DES_UNDO_TITLE]", [&](Report& r) { r.title = title; });
    });
    m_paper = new QComboBox(this);
    for (const Paper& p : kPapers)
        m_paper->addItem(QLatin1String(p.name));
    m_paper->addItem(t("[DES_PAPER_CUSTOM]"));
    row("[DES_PAPER]", m_paper);
    // Choosing the custom entry, whose index equals the number of presets, changes nothing here;
    // width and height are then typed into their own boxes.
    connect(m_paper, &QComboBox::activated, this, [this](int i) {
        if (i >= int(std::size(kPapers)))
            return;
        const QSize size = kPapers[i].size;
        // Only the paper size is set; the reportChanged that follows reloads the width and height
        // boxes from it.
        edit("[DES_UNDO_PAGE]", [&](Report& r) { r.pages[m_document->currentPage()].paper = size; });
    });
    m_width = millimetres(this);
    m_height = millimetres(this);
    row("[DES_PAPER_WIDTH]", m_width);
    row("[DES_PAPER_HEIGHT]", m_height);
    m_orientation = new QComboBox(this);
    m_orientation->addItems({t("[DES_PORTRAIT]"), t("[DES_LANDSCAPE]")});
    row("[DES_ORIENTATION]", m_orientation);
    const char* marginKeys[4] = {"[DES_MARGIN_LEFT]", "[DES_MARGIN_TOP]", "[DES_MARGIN_RIGHT]",
                                 "[DES_MARGIN_BOTTOM]"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = millimetres(this);
        row(marginKeys[i], m_margins[i]);
    }
    // valueChanged also fires when load sets these boxes; m_loading makes edit ignore those.
    for (QDoubleSpinBox* box : {m_width, m_height, m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PagePanel::editPage);
    connect(m_orientation, &QComboBox::activated, this, &PagePanel::editPage);

    // A sheet of labels: none, one sold ready cut, or the user's own.
    m_sheet = new QComboBox(this);
    m_sheet->addItem(t("[DES_LABELS_NONE]"));
    for (const ReportLabels::Sheet& s : ReportLabels::sheets())
        m_sheet->addItem(QLatin1String(s.name));
    m_sheet->addItem(t("[DES_LABELS_CUSTOM]"));
    row("[DES_LABELS]", m_sheet);
    connect(m_sheet, &QComboBox::activated, this, &PagePanel::chooseSheet);
    m_columns = new QSpinBox(this);
    m_columns->setRange(1, ReportLabels::kMaxColumns);
    m_rows = new QSpinBox(this);
    m_rows->setRange(1, ReportLabels::kMaxRows);
    row("[DES_LABELS_COLUMNS]", m_columns);
    row("[DES_LABELS_ROWS]", m_rows);
    m_labelWidth = millimetres(this);
    m_labelHeight = millimetres(this);
    m_gapX = millimetres(this);
    m_gapY = millimetres(this);
    row("[DES_LABELS_WIDTH]", m_labelWidth);
    row("[DES_LABELS_HEIGHT]", m_labelHeight);
    row("[DES_LABELS_GAP_X]", m_gapX);
    row("[DES_LABELS_GAP_Y]", m_gapY);
    m_copies = new QLineEdit(this);
    m_copies->setToolTip(t("[DES_LABELS_COPIES_HINT]"));
    row("[DES_LABELS_COPIES]", m_copies);
    for (QSpinBox* box : {m_columns, m_rows}) {
        box->setKeyboardTracking(false);
        connect(box, &QSpinBox::valueChanged, this, &PagePanel::editLabels);
    }
    for (QDoubleSpinBox* box : {m_labelWidth, m_labelHeight, m_gapX, m_gapY})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PagePanel::editLabels);
    connect(m_copies, &QLineEdit::editingFinished, this, &PagePanel::editLabels);
    // Any change to the report, this panel's own edits and undo included, refills every field.
    connect(m_document, &DesignerDocument::reportChanged, this, &PagePanel::load);
    load();
}

// Runs change on the document's report as one undo step named by the translated key, leaving the
// selection alone. Does nothing while load is filling fields or when there is no page.
void PagePanel::edit(const char* undoKey, const std::function<void(Report&)>& change)
{
    if (m_loading || m_document->report().pages.isEmpty())
        return;
    m_document->change(t(undoKey), [&](Report& report, ObjectRefs&) { change(report); });
}

void PagePanel::editPage()
{
    // All page fields are read together, so a change in any one box rewrites the whole page setup.
    // Each side of the paper is held to at least 100 tenths, so a width of 0 mm becomes 10 mm.
    const QSize paper(std::max(100, tenths(m_width)), std::max(100, tenths(m_height)));
    const QMargins margins(tenths(m_margins[0]), tenths(m_margins[1]), tenths(m_margins[2]),
                           tenths(m_margins[3]));
    // Combo index maps straight to the enum: 0 portrait, 1 landscape, the order the items were
    // added.
    const auto orientation = ReportPage::Orientation(m_orientation->currentIndex());
    edit("[DES_UNDO_PAGE]", [&](Report& r) {
        ReportPage& page = r.pages[m_document->currentPage()];
        page.paper = paper;
        page.orientation = orientation;
        page.margins = margins;
    });
}

// Index 0 is no labels, 1 to count the sheets in ReportLabels::sheets() order, and count + 1 the
// custom entry.
void PagePanel::chooseSheet(int index)
{
    const int page = m_document->currentPage();
    const int count = int(ReportLabels::sheets().size());
    if (index == 0) {
        edit("[DES_UNDO_LABELS]", [&](Report& r) { r.pages[page].labels = ReportLabels(); });
    } else if (index <= count) {
        const ReportLabels::Sheet& s = ReportLabels::sheets()[index - 1];
        // The sheet's paper and margins with it; the labels print the page's first data band.
        edit("[DES_UNDO_LABELS]", [&](Report& r) {
            ReportPage& p = r.pages[page];
            p.paper = s.paper;
            p.orientation = ReportPage::Orientation::Portrait;
            p.margins = s.margins;
            // The copies text survives the reset to the new sheet; every other label field comes
            // from the sheet.
            const QString copies = p.labels.copies;
            p.labels = ReportLabels();
            p.labels.columns = s.columns;
            p.labels.rows = s.rows;
            p.labels.label = s.label;
            p.labels.horizontalGap = s.horizontalGap;
            p.labels.verticalGap = s.verticalGap;
            p.labels.copies = copies;
        });
    } else {
        // Custom makes no edit here: m_loading blocks the valueChanged edits while defaults go in,
        // then editLabels makes one edit from the whole form.
        m_loading = true;
        m_sheet->setCurrentIndex(index);
        // A sheet of one's own starts as one label of 5 x 3 cm.
        if (m_labelWidth->value() < 1 || m_labelHeight->value() < 1) {
            m_labelWidth->setValue(50);
            m_labelHeight->setValue(30);
        }
        m_loading = false;
        editLabels();
    }
}

void PagePanel::editLabels()
{
    if (m_loading || m_document->report().pages.isEmpty())
        return;
    // Setting the index from code does not emit activated, so chooseSheet is not run again.
    if (m_sheet->currentIndex() == 0) {
        // Sizes typed with no sheet chosen make one of the user's own.
        m_sheet->setCurrentIndex(m_sheet->count() - 1);
    }
    ReportLabels labels;
    labels.columns = m_columns->value();
    labels.rows = m_rows->value();
    // Each side of a label is held to at least 1 tenth; gaps may be 0.
    labels.label = QSize(std::max(1, tenths(m_labelWidth)), std::max(1, tenths(m_labelHeight)));
    labels.horizontalGap = tenths(m_gapX);
    labels.verticalGap = tenths(m_gapY);
    labels.copies = m_copies->text().trimmed();
    const ReportPage& page = m_document->report().pages[m_document->currentPage()];
    // Labels that would not fit the page could not be read back from the file: they are not taken.
    if (!labels.fitsIn(page.printableArea())) {
        load();
        return;
    }
    edit("[DES_UNDO_LABELS]", [&](Report& r) { r.pages[m_document->currentPage()].labels = labels; });
}

// Fills each field from the current page, or from a default ReportPage with the panel disabled
// when there are no pages. m_loading stays set throughout so the signals this fires make no edits.
void PagePanel::load()
{
    m_loading = true;
    const Report& report = m_document->report();
    setEnabled(!report.pages.isEmpty());
    const ReportPage page = report.pages.isEmpty() ? ReportPage() : report.pages[m_document->currentPage()];
    m_title->setText(report.title);
    // Starts at the custom index; a preset whose size equals the page's replaces it, so 2100 by
    // 2970 shows A4.
    int paper = int(std::size(kPapers));
    for (int i = 0; i < int(std::size(kPapers)); ++i)
        if (kPapers[i].size == page.paper)
            paper = i;
    m_paper->setCurrentIndex(paper);
    m_width->setValue(page.paper.width() / 10.0);
    m_height->setValue(page.paper.height() / 10.0);
    m_orientation->setCurrentIndex(int(page.orientation));
    m_margins[0]->setValue(page.margins.left() / 10.0);
    m_margins[1]->setValue(page.margins.top() / 10.0);
    m_margins[2]->setValue(page.margins.right() / 10.0);
    m_margins[3]->setValue(page.margins.bottom() / 10.0);
    const ReportLabels& labels = page.labels;
    // A sheet matching no preset on paper, margins, grid, label size and gaps shows as custom; a
    // page with no sheet shows index 0.
    int sheet = labels.isSheet() ? m_sheet->count() - 1 : 0;
    for (int i = 0; labels.isSheet() && i < int(ReportLabels::sheets().size()); ++i) {
        const ReportLabels::Sheet& s = ReportLabels::sheets()[i];
        if (s.paper == page.paper && s.margins == page.margins && s.columns == labels.columns &&
            s.rows == labels.rows && s.label == labels.label && s.horizontalGap == labels.horizontalGap &&
            s.verticalGap == labels.verticalGap)
            sheet = i + 1;
    }
    m_sheet->setCurrentIndex(sheet);
    m_columns->setValue(labels.isSheet() ? labels.columns : 1);
    m_rows->setValue(labels.isSheet() ? labels.rows : 1);
    m_labelWidth->setValue(labels.label.width() / 10.0);
    m_labelHeight->setValue(labels.label.height() / 10.0);
    m_gapX->setValue(labels.horizontalGap / 10.0);
    m_gapY->setValue(labels.verticalGap / 10.0);
    m_copies->setText(labels.copies);
    // The label fields can be changed only while the page has a sheet of labels.
    for (QWidget* w : QList<QWidget*>{m_columns, m_rows, m_labelWidth, m_labelHeight, m_gapX, m_gapY, m_copies})
        w->setEnabled(labels.isSheet());
    m_loading = false;
}
