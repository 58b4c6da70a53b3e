#include "ReportPreview.h"

#include "PreviewSeams.h"
#include "ReportError.h"
#include "ReportExport.h"
#include "ReportPageView.h"
#include "ReportPainter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const int kZooms[] = {25, 50, 75, 100, 150, 200, 300, 400};

// A caption as a tooltip or a screen reader shows it: the accelerator's "&" taken out, "&&" a plain "&".
QString withoutAccelerator(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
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
    : QDialog(parent), m_report(report), m_seams(&PreviewSeams::system())
{
    setWindowTitle(report.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* bar = new QHBoxLayout;
    m_first = button(QStringLiteral("|<"), QStringLiteral("[PREVIEW_FIRST]"), Qt::Key_Home);
    m_prev = button(QStringLiteral("<"), QStringLiteral("[PREVIEW_PRIOR]"), Qt::Key_PageUp);
    m_pageBox = new QSpinBox(this);
    m_pageBox->setAccessibleName(QStringLiteral("[PREVIEW_PAGE]"));
    m_pageCount = new QLabel(this);
    m_next = button(QStringLiteral(">"), QStringLiteral("[PREVIEW_NEXT]"), Qt::Key_PageDown);
    m_last = button(QStringLiteral(">|"), QStringLiteral("[PREVIEW_LAST]"), Qt::Key_End);
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setAccessibleName(QStringLiteral("[PREVIEW_ZOOM]"));
    for (int z : kZooms)
        m_zoomBox->addItem(QStringLiteral("%1 %").arg(z), z);
    m_zoomBox->addItem(QStringLiteral("[PREVIEW_FIT_WIDTH]"), -1);
    m_zoomBox->addItem(QStringLiteral("[PREVIEW_FIT_PAGE]"), -2);
    m_print =
        button(QStringLiteral("[PREVIEW_PRINT]"), QStringLiteral("[PREVIEW_PRINT]"), QKeySequence::Print);
    m_export =
        button(QStringLiteral("[PREVIEW_EXPORT]"), QStringLiteral("[PREVIEW_EXPORT]"), QKeySequence::Save);
    m_close = button(QStringLiteral("[PREVIEW_CLOSE]"), QStringLiteral("[PREVIEW_CLOSE]"), Qt::Key_Escape);
    for (QWidget* w : std::initializer_list<QWidget*>{m_first, m_prev, m_pageBox, m_pageCount, m_next, m_last,
                                                      m_zoomBox, m_print, m_export})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_close);

    m_view = new ReportPageView;
    m_view->setReport(&m_report);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    m_pageBox->setRange(report.pages.isEmpty() ? 0 : 1, std::max<int>(1, report.pages.size()));
    connect(m_first, &QToolButton::clicked, this, [this] { setPage(0); });
    connect(m_prev, &QToolButton::clicked, this, [this] { setPage(page() - 1); });
    connect(m_next, &QToolButton::clicked, this, [this] { setPage(page() + 1); });
    connect(m_last, &QToolButton::clicked, this, [this] { setPage(pageCount() - 1); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    connect(m_zoomBox, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    connect(m_print, &QToolButton::clicked, this, &ReportPreview::print);
    connect(m_export, &QToolButton::clicked, this, &ReportPreview::exportReport);
    connect(m_close, &QToolButton::clicked, this, &QDialog::accept);
    resize(900, 700);
    m_zoomBox->setCurrentIndex(m_zoomBox->count() - 2);
    m_fit = Fit::Width;
    updateControls();
}

QToolButton* ReportPreview::button(const QString& text, const QString& tip, const QKeySequence& key)
{
    auto* b = new QToolButton(this);
    b->setText(text);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    // A shortcut of its own: the button's shortcut is its caption's accelerator, replaced whenever the
    // caption is translated.
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, b, [b] {
        if (b->isEnabled())
            b->click();
    });
    return b;
}

void ReportPreview::setSeams(PreviewSeams* seams)
{
    m_seams = seams ? seams : &PreviewSeams::system();
}

void ReportPreview::translate(const std::function<QString(const QString&)>& translate)
{
    for (QToolButton* b : {m_first, m_prev, m_next, m_last, m_print, m_export, m_close}) {
        b->setToolTip(withoutAccelerator(translate(b->toolTip())));
        b->setAccessibleName(withoutAccelerator(translate(b->accessibleName())));
        if (b->text().startsWith(QLatin1Char('[')))
            b->setText(translate(b->text()));
    }
    m_pageBox->setAccessibleName(withoutAccelerator(translate(m_pageBox->accessibleName())));
    m_zoomBox->setAccessibleName(withoutAccelerator(translate(m_zoomBox->accessibleName())));
    for (int i = 0; i < m_zoomBox->count(); ++i)
        m_zoomBox->setItemText(i, translate(m_zoomBox->itemText(i)));
}

int ReportPreview::page() const
{
    return m_view->page();
}

void ReportPreview::setPage(int page)
{
    if (m_report.pages.isEmpty())
        return;
    page = std::clamp(page, 0, int(m_report.pages.size()) - 1);
    m_view->setPage(page);
    updateControls();
}

double ReportPreview::zoom() const
{
    return m_view->zoom();
}

void ReportPreview::setZoomPercent(int percent)
{
    m_fit = Fit::None;
    m_view->setZoom(std::clamp(percent, 25, 400) / 100.0);
    updateControls();
}

void ReportPreview::fitWidth()
{
    m_fit = Fit::Width;
    const QSize real = m_view->pageSizeInPixels(1.0);
    if (real.width() > 0)
        m_view->setZoom(std::clamp((m_scroll->viewport()->width() - 30) / double(real.width()), 0.25, 4.0));
    updateControls();
}

void ReportPreview::fitPage()
{
    m_fit = Fit::Page;
    const QSize real = m_view->pageSizeInPixels(1.0);
    if (real.width() > 0 && real.height() > 0) {
        const QSize area = m_scroll->viewport()->size() - QSize(30, 30);
        m_view->setZoom(std::clamp(
            std::min(area.width() / double(real.width()), area.height() / double(real.height())), 0.25, 4.0));
    }
    updateControls();
}

void ReportPreview::zoomChosen(int index)
{
    const int z = m_zoomBox->itemData(index).toInt();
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
    if (m_fit == Fit::Width)
        fitWidth();
    else if (m_fit == Fit::Page)
        fitPage();
}

void ReportPreview::updateControls()
{
    const int n = pageCount();
    const int p = page();
    m_first->setEnabled(p > 0);
    m_prev->setEnabled(p > 0);
    m_next->setEnabled(p + 1 < n);
    m_last->setEnabled(p + 1 < n);
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setValue(p + 1);
    m_pageCount->setText(QStringLiteral("/ %1").arg(n));
    m_print->setEnabled(n > 0);
    m_export->setEnabled(n > 0);
}

void ReportPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report.title);
    printer.setFromTo(1, pageCount());
    if (!m_seams->choosePrinter(printer, this))
        return;
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        m_seams->showError(this, windowTitle(), QStringLiteral("The printer cannot be used."));
        return;
    }
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? printer.toPage() - 1 : pageCount() - 1;
    for (int i = from; i <= to && i < pageCount(); ++i) {
        if (i > from)
            printer.newPage();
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
    QString chosen = pdf;
    QString file = m_seams->exportFileName(
        this, windowTitle(), pdf + QStringLiteral(";;") + text + QStringLiteral(";;") + rtf, &chosen);
    if (file.isEmpty())
        return;
    try {
        // Only the file's own name counts: folders may well have dots in theirs.
        const QString suffix = QFileInfo(file).suffix().toLower();
        const bool bare = suffix.isEmpty();
        if (chosen == text || (chosen.isEmpty() && suffix == QLatin1String("txt"))) {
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
        m_seams->showError(this, windowTitle(), e.message());
    }
}
