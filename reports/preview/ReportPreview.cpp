/*
 * Shows a prepared report page by page in a dialog, with navigation, zoom, print and export, and
 * can be fed pages while the report is still being prepared. The dialog keeps the report it shows
 * in m_report and points the page view at it. Every step that replaces or grows that report must
 * also reset the view, the page box range and the controls. The zoom is either a fixed percentage
 * or a fit mode kept in m_fit, which resizing and showing recompute. Dialogs go through a
 * PreviewSeams object, the system one unless a test sets another, and captions stay bracketed keys
 * until translate() is called.
 */
#include "ReportPreview.h"

#include "PreviewSeams.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPageView.h"
#include "ReportPainter.h"
#include "ui_ReportPreview.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>

namespace {
// The fixed zoom steps in percent; setZoomPercent clamps any value to the 25 to 400 range they
// span.
const int kZooms[] = {25, 50, 75, 100, 150, 200, 300, 400};

// A caption as a tooltip or a screen reader shows it: the accelerator's "&" taken out, "&&" a plain "&".
QString withoutAccelerator(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            // A doubled "&" yields one "&", while a single one drops itself and keeps the next
            // character: "&Print" gives "Print", "A&&B" gives "A&B", and a trailing "&" vanishes.
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&'))
                out += QLatin1Char('&');
            ++i;
            if (i < caption.size() && caption[i] != QLatin1Char('&'))
                out += caption[i];
            continue;
        }
        out += caption[i];
    }
    return out;
}
} // namespace

ReportPreview::ReportPreview(const PreparedReport& report, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ReportPreview>()), m_report(report),
      m_seams(&PreviewSeams::system())
{
    ui->setupUi(this);
    setWindowTitle(report.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // The zoom each entry stands for rides along as its data; the two fits are told apart by sign.
    for (int z : kZooms)
        ui->zoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
    ui->zoomBox->addItem(QStringLiteral("[PREVIEW_FIT_WIDTH]"), -1);
    ui->zoomBox->addItem(QStringLiteral("[PREVIEW_FIT_PAGE]"), -2);
    // Home, PageUp, PageDown, End, Print, Save and Escape press the matching buttons through
    // addKey, so a disabled button ignores its key as well.
    addKey(ui->first, Qt::Key_Home);
    addKey(ui->prior, Qt::Key_PageUp);
    addKey(ui->next, Qt::Key_PageDown);
    addKey(ui->last, Qt::Key_End);
    addKey(ui->printButton, QKeySequence::Print);
    addKey(ui->exportButton, QKeySequence::Save);
    addKey(ui->closeButton, Qt::Key_Escape);
    ui->scroll->setBackgroundRole(QPalette::Dark);
    ui->view->setReport(&m_report);

    // An empty report gets the range 0 to 1, a report of n pages 1 to n; addPages later reads a
    // minimum of 0 as no pages shown yet.
    ui->pageBox->setRange(report.pages.isEmpty() ? 0 : 1, std::max<int>(1, report.pages.size()));
    connect(ui->first, &QToolButton::clicked, this, [this] { setPage(0); });
    connect(ui->prior, &QToolButton::clicked, this, [this] { setPage(page() - 1); });
    connect(ui->next, &QToolButton::clicked, this, [this] { setPage(page() + 1); });
    connect(ui->last, &QToolButton::clicked, this, [this] { setPage(pageCount() - 1); });
    // The box counts pages from 1, the view from 0.
    connect(ui->pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    connect(ui->zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    connect(ui->printButton, &QToolButton::clicked, this, &ReportPreview::print);
    connect(ui->exportButton, &QToolButton::clicked, this, &ReportPreview::exportReport);
    // While preparing, closing goes through reject(), which only hides the dialog and flags a
    // stop.
    connect(ui->closeButton, &QToolButton::clicked, this, [this] {
        if (m_preparing)
            reject();
        else
            accept();
    });
    // Index count - 2 is the fit-width entry; setCurrentIndex does not emit activated, so m_fit is
    // set by hand.
    ui->zoomBox->setCurrentIndex(ui->zoomBox->count() - 2);
    m_fit = Fit::Width;
    // The identity translation makes every key come back unchanged, so the English texts show
    // until translate() is called.
    showProblems([](const QString& key) { return key; });
    updateControls();
}

void ReportPreview::showProblems(const std::function<QString(const QString&)>& translate)
{
    // A key the language file does not know comes back as it was: the English words stand in.
    auto words = [&](const QString& key, const QString& english) {
        const QString t = translate(key);
        return t == key ? english : t;
    };
    // At most five problems are listed: seven problems give five lines and "... and 2 more.".
    constexpr int kShown = 5;
    QStringList lines;
    for (const BarcodeProblem& p : m_report.problems) {
        if (lines.size() == kShown)
            break;
        // arg(p.page) fills %1 and the three-argument arg fills %2 to %4; the barcode value is cut
        // to its first 40 characters.
        lines << words(QStringLiteral("[PREVIEW_BARCODE_PROBLEM]"),
                       QStringLiteral("Page %1, barcode %2: \"%3\" cannot be printed, %4."))
                     .arg(p.page)
                     .arg(p.object, p.value.left(40),
                          words(BarcodeSymbol::problemKey(p.problem), BarcodeSymbol::problemText(p.problem)));
    }
    if (m_report.problems.size() > kShown)
        lines << words(QStringLiteral("[PREVIEW_MORE_PROBLEMS]"), QStringLiteral("... and %1 more."))
                     .arg(m_report.problems.size() - kShown);
    ui->problems->setText(lines.join(QLatin1Char('\n')));
    ui->problems->setVisible(!lines.isEmpty());
}

QString ReportPreview::problemsText() const
{
    return ui->problems->text();
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::addKey(QToolButton* b, const QKeySequence& key)
{
    // A shortcut of its own: the button's shortcut is its caption's accelerator, replaced whenever the
    // caption is translated.
    auto* shortcut = new QShortcut(key, this);
    // The connection is tied to the button and clicks it only while enabled, so Home on the first
    // page does nothing.
    connect(shortcut, &QShortcut::activated, b, [b] {
        if (b->isEnabled())
            b->click();
    });
}

void ReportPreview::setSeams(PreviewSeams* seams)
{
    // A null pointer restores the system dialogs rather than leaving none.
    m_seams = seams ? seams : &PreviewSeams::system();
}

void ReportPreview::translate(const std::function<QString(const QString&)>& translate)
{
    // Kept so that finish() can translate the problems of the completed report.
    m_translate = translate;
    // The print error text is translated once here and used later by print().
    m_noPrinter = translate(QStringLiteral("[PREVIEW_NO_PRINTER]"));
    for (QToolButton* b :
         {ui->first, ui->prior, ui->next, ui->last, ui->printButton, ui->exportButton, ui->closeButton}) {
        // Tooltips and accessible names pass through the translator and lose their accelerator
        // marks. Captions are replaced only while they still start with "[", so a button with a
        // plain caption keeps it.
        b->setToolTip(withoutAccelerator(translate(b->toolTip())));
        b->setAccessibleName(withoutAccelerator(translate(b->accessibleName())));
        if (b->text().startsWith(QLatin1Char('[')))
            b->setText(translate(b->text()));
    }
    ui->pageBox->setAccessibleName(withoutAccelerator(translate(ui->pageBox->accessibleName())));
    ui->zoomBox->setAccessibleName(withoutAccelerator(translate(ui->zoomBox->accessibleName())));
    // Every zoom entry goes through the translator, the percent texts as well as the two bracketed
    // fit keys.
    for (int i = 0; i < ui->zoomBox->count(); ++i)
        ui->zoomBox->setItemText(i, translate(ui->zoomBox->itemText(i)));
    showProblems(translate);
}

int ReportPreview::page() const
{
    return ui->view->page();
}

void ReportPreview::setPage(int page)
{
    // With no pages there is nothing to move to, and the view stays on page 0.
    if (m_report.pages.isEmpty())
        return;
    // Out-of-range requests land on the nearest page: with 3 pages, 5 becomes 2 and -1 becomes 0.
    page = std::clamp(page, 0, int(m_report.pages.size()) - 1);
    ui->view->setPage(page);
    updateControls();
}

double ReportPreview::zoom() const
{
    return ui->view->zoom();
}

void ReportPreview::setZoomPercent(int percent)
{
    // Picking a fixed zoom ends any fit mode, so later resizes leave the zoom alone; 500 becomes
    // 4.0 and 10 becomes 0.25.
    m_fit = Fit::None;
    ui->view->setZoom(std::clamp(percent, 25, 400) / 100.0);
    updateControls();
}

void ReportPreview::fitWidth()
{
    m_fit = Fit::Width;
    // The page's size at zoom 1.0 is the base every fit scales from; a view with no page gives
    // width 0 and keeps its zoom.
    const QSize real = ui->view->pageSizeInPixels(1.0);
    if (real.width() > 0) {
        int width = ui->scroll->viewport()->width();
        // A page taller than the area brings in the vertical scroll bar, whose width the viewport then
        // loses: leave room for it, or a horizontal bar follows for the last few pixels.
        const QScrollBar* bar = ui->scroll->verticalScrollBar();
        // The test predicts the page's height at the new zoom plus the margin against the
        // viewport: with width 830, page 794 by 1123 and viewport height 600, 800 / 794 * 1123 +
        // 30 is about 1161, so the bar's width comes off first.
        if (!bar->isVisible() &&
            (width - 30) / double(real.width()) * real.height() + 30 > ui->scroll->viewport()->height())
            width -= bar->sizeHint().width();
        // 30 pixels stay free beside the page: a width of 830 and a 794-pixel page give 800 / 794,
        // about 1.01, clamped to 0.25 to 4.0.
        ui->view->setZoom(std::clamp((width - 30) / double(real.width()), 0.25, 4.0));
    }
    updateControls();
}

void ReportPreview::fitPage()
{
    m_fit = Fit::Page;
    const QSize real = ui->view->pageSizeInPixels(1.0);
    if (real.width() > 0 && real.height() > 0) {
        const QSize area = ui->scroll->viewport()->size() - QSize(30, 30);
        // The smaller ratio wins so the whole page fits: a free area of 770 by 570 and a page of
        // 794 by 1123 give min(0.97, 0.51) = 0.51.
        ui->view->setZoom(std::clamp(
            std::min(area.width() / double(real.width()), area.height() / double(real.height())), 0.25, 4.0));
    }
    updateControls();
}

void ReportPreview::zoomChosen(int index)
{
    const int z = ui->zoomBox->itemData(index).toInt();
    if (z == -1)
        fitWidth();
    else if (z == -2)
        fitPage();
    else
        setZoomPercent(z);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Keeps a fit mode tracking the window size; with Fit::None the zoom stays as chosen.
    refit();
}

void ReportPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On the first showing the window's resize comes before its scroll area is laid out, so the fit
    // measured a viewport of a hidden widget's size; by now the viewport has its real size.
    refit();
}

void ReportPreview::refit()
{
    if (m_fit == Fit::Width)
        fitWidth();
    else if (m_fit == Fit::Page)
        fitPage();
}

void ReportPreview::updateControls()
{
    const int n = pageCount();
    const int p = page();
    // First and prior need a page before the shown one; next and last need one after it.
    ui->first->setEnabled(p > 0);
    ui->prior->setEnabled(p > 0);
    ui->next->setEnabled(p + 1 < n);
    ui->last->setEnabled(p + 1 < n);
    // Blocked so setting the value does not emit valueChanged and call setPage back.
    const QSignalBlocker block(ui->pageBox);
    ui->pageBox->setValue(p + 1);
    // While preparing, the count ends in an ellipsis, as in "/ 3 …".
    ui->pageCount->setText(m_preparing ? QStringLiteral("/ %1 \u2026").arg(n) : QStringLiteral("/ %1").arg(n));
    // Print and export wait until preparation has ended and there is at least one page.
    ui->printButton->setEnabled(n > 0 && !m_preparing);
    ui->exportButton->setEnabled(n > 0 && !m_preparing);
}

void ReportPreview::setPreparing(bool preparing)
{
    m_preparing = preparing;
    // Each change of the preparing state starts with no stop requested.
    m_stopRequested = false;
    updateControls();
}

void ReportPreview::addPages(const PreparedReport& soFar)
{
    // Title and objects are taken from the first batch only, while nothing is held yet.
    if (m_report.pages.isEmpty()) {
        m_report.title = soFar.title;
        m_report.objects = soFar.objects;
    }
    // Only pages beyond those already held are appended: holding 3 while soFar has 5 adds the
    // pages at index 3 and 4.
    for (qsizetype i = m_report.pages.size(); i < soFar.pages.size(); ++i)
        m_report.pages.append(soFar.pages.at(i));
    // Read before the range changes: a minimum still at 0 with pages now present means this batch
    // brought the first pages, so the view is pointed at the report and fitted once.
    const bool first = ui->pageBox->minimum() == 0 && !m_report.pages.isEmpty();
    ui->pageBox->setRange(m_report.pages.isEmpty() ? 0 : 1, std::max<int>(1, m_report.pages.size()));
    if (first) {
        ui->view->setReport(&m_report);
        refit();
    }
    updateControls();
}

void ReportPreview::finish(const PreparedReport& report)
{
    // Captured first, since setReport moves the view back to page 0.
    const int shown = page();
    m_report = report;
    m_preparing = false;
    ui->view->setReport(&m_report);
    ui->pageBox->setRange(report.pages.isEmpty() ? 0 : 1, std::max<int>(1, report.pages.size()));
    // Uses the translator given to translate(), or else keys unchanged, which show the English
    // texts.
    showProblems([this](const QString& key) { return m_translate ? m_translate(key) : key; });
    refit();
    // Returns to the page the reader was on, clamped to the final page count.
    setPage(shown);
}

void ReportPreview::reject()
{
    // Escape and the close button land here during preparation; the dialog hides and records the
    // stop request instead of closing.
    if (m_preparing) {
        m_stopRequested = true;
        hide();
        return;
    }
    QDialog::reject();
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report.title);
    // Offers the whole report as the page range the user may narrow.
    printer.setFromTo(1, pageCount());
    if (!m_seams->choosePrinter(printer, this))
        return;
    // Full page puts the painter's origin at the paper's corner rather than at the printable
    // area's.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        // A printer the painter cannot open ends the job with the no-printer message set by
        // translate().
        m_seams->showError(this, windowTitle(), m_noPrinter);
        return;
    }
    // Pages 2 to 3 in the dialog become indices 1 and 2; a bound of 0 stands for the first or last
    // page.
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? printer.toPage() - 1 : pageCount() - 1;
    for (int i = from; i <= to && i < pageCount(); ++i) {
        // A new sheet before every page but the first.
        if (i > from)
            printer.newPage();
        // Sets the painter to the report's units at this printer's resolution before each page is
        // drawn.
        ReportPainter::useTenthsOfMillimetre(painter, printer.resolution());
        ReportPainter::paintPage(painter, m_report, i);
    }
    painter.end();
}

void ReportPreview::exportReport()
{
    const QString pdf = QStringLiteral("PDF (*.pdf)");
    const QString text = QStringLiteral("Text (*.txt)");
    const QString rtf = QStringLiteral("RTF (*.rtf)");
    // Starts on PDF; the seam may set chosen to another filter or to an empty string.
    QString chosen = pdf;
    QString file = m_seams->exportFileName(
        this, windowTitle(), pdf + QStringLiteral(";;") + text + QStringLiteral(";;") + rtf, &chosen);
    if (file.isEmpty())
        return;
    try {
        // Only the file's own name counts: folders may well have dots in theirs.
        const QString suffix = QFileInfo(file).suffix().toLower();
        const bool bare = suffix.isEmpty();
        // A chosen filter decides the format; only with none does the suffix decide, and anything
        // else is written as PDF.
        if (chosen == text || (chosen.isEmpty() && suffix == QLatin1String("txt"))) {
            // Only a name without a suffix gets one: "report" with Text chosen becomes
            // "report.txt", while "report.rtf" with Text chosen is written as text under that
            // name.
            if (bare)
                file += QStringLiteral(".txt");
            ReportExport::writeText(m_report, file);
        } else if (chosen == rtf || (chosen.isEmpty() && suffix == QLatin1String("rtf"))) {
            if (bare)
                file += QStringLiteral(".rtf");
            ReportExport::writeRtf(m_report, file);
        } else {
            if (bare)
                file += QStringLiteral(".pdf");
            ReportExport::writePdf(m_report, file);
        }
    } catch (const ReportError& e) {
        // A ReportError from any writer becomes a warning, and the dialog stays open.
        m_seams->showError(this, windowTitle(), e.message());
    }
}
