#include "PagePanel.h"

#include "DesignerDocument.h"
#include "ReportEdits.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace {

struct Paper
{
    const char* name;
    QSize size;
};
const Paper kPapers[] = {{"A4", {2100, 2970}},
                         {"A5", {1480, 2100}},
                         {"A3", {2970, 4200}},
                         {"Letter", {2159, 2794}},
                         {"Legal", {2159, 3556}}};

QDoubleSpinBox* millimetres(QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, ReportEdits::kMaxLength / 10.0);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setKeyboardTracking(false);
    return box;
}

int tenths(const QDoubleSpinBox* box)
{
    return int(std::lround(box->value() * 10));
}

} // namespace

PagePanel::PagePanel(DesignerDocument* document, DesignerTranslate translate, QWidget* parent)
    : QWidget(parent), m_document(document), m_translate(std::move(translate))
{
    auto* form = new QFormLayout(this);
    const auto row = [&](const char* key, QWidget* field) {
        auto* label = new QLabel(t(key), this);
        label->setBuddy(field);
        field->setAccessibleName(label->text().remove(QLatin1Char('&')));
        form->addRow(label, field);
    };
    m_title = new QLineEdit(this);
    row("[DES_REPORT_TITLE]", m_title);
    connect(m_title, &QLineEdit::editingFinished, this, [this] {
        const QString title = m_title->text();
        edit("[DES_UNDO_TITLE]", [&](Report& r) { r.title = title; });
    });
    m_paper = new QComboBox(this);
    for (const Paper& p : kPapers)
        m_paper->addItem(QLatin1String(p.name));
    m_paper->addItem(t("[DES_PAPER_CUSTOM]"));
    row("[DES_PAPER]", m_paper);
    connect(m_paper, &QComboBox::activated, this, [this](int i) {
        if (i >= int(std::size(kPapers)))
            return;
        const QSize size = kPapers[i].size;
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
    for (QDoubleSpinBox* box : {m_width, m_height, m_margins[0], m_margins[1], m_margins[2], m_margins[3]})
        connect(box, &QDoubleSpinBox::valueChanged, this, &PagePanel::editPage);
    connect(m_orientation, &QComboBox::activated, this, &PagePanel::editPage);
    connect(m_document, &DesignerDocument::reportChanged, this, &PagePanel::load);
    load();
}

void PagePanel::edit(const char* undoKey, const std::function<void(Report&)>& change)
{
    if (m_loading || m_document->report().pages.isEmpty())
        return;
    m_document->change(t(undoKey), [&](Report& report, ObjectRefs&) { change(report); });
}

void PagePanel::editPage()
{
    const QSize paper(std::max(100, tenths(m_width)), std::max(100, tenths(m_height)));
    const QMargins margins(tenths(m_margins[0]), tenths(m_margins[1]), tenths(m_margins[2]),
                           tenths(m_margins[3]));
    const auto orientation = ReportPage::Orientation(m_orientation->currentIndex());
    edit("[DES_UNDO_PAGE]", [&](Report& r) {
        ReportPage& page = r.pages[m_document->currentPage()];
        page.paper = paper;
        page.orientation = orientation;
        page.margins = margins;
    });
}

void PagePanel::load()
{
    m_loading = true;
    const Report& report = m_document->report();
    setEnabled(!report.pages.isEmpty());
    const ReportPage page = report.pages.isEmpty() ? ReportPage() : report.pages[m_document->currentPage()];
    m_title->setText(report.title);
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
    m_loading = false;
}
