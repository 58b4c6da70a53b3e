#pragma once

#include "PreparedReport.h"

#include <QDialog>

#include <functional>
#include <memory>

class PreviewSeams;
class QKeySequence;
class QToolButton;

namespace Ui {
class ReportPreview;
}

// The preview window: the report's title in the caption, one page at a time with page navigation,
// zoom from 25 % to 400 % or fit to width or page, printing through the system print dialog and export
// to PDF, plain text or rich text. Texts of its own controls pass through translate.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setSeams(PreviewSeams* seams);
    // Translates the captions of the controls (keys such as "[PREVIEW_PRINT]").
    void translate(const std::function<QString(const QString&)>& translate);

    int page() const;
    void setPage(int page);
    void setZoomPercent(int percent);
    void fitWidth();
    void fitPage();
    double zoom() const;
    int pageCount() const { return m_report.pages.size(); }
    // The lines under the page naming each barcode that printed as a placeholder, and why.
    QString problemsText() const;

    void print();
    void exportReport();

    // While the pages are being prepared: the window shows the pages laid out so far, the page count
    // grows ("/ 12 ..."), printing and export wait for the last page, and closing the window (Esc, the
    // close button) asks the preparation to stop.
    void setPreparing(bool preparing);
    bool isPreparing() const { return m_preparing; }
    bool stopRequested() const { return m_stopRequested; }
    // Takes the pages of soFar beyond the ones shown.
    void addPages(const PreparedReport& soFar);
    // The finished report in place of the pages so far; the page shown stays.
    void finish(const PreparedReport& report);
    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void addKey(QToolButton* button, const QKeySequence& key);
    void zoomChosen(int index);
    void refit();
    void updateControls();
    void showProblems(const std::function<QString(const QString&)>& translate);

    std::unique_ptr<Ui::ReportPreview> ui;
    PreparedReport m_report;
    PreviewSeams* m_seams;
    QString m_noPrinter = QStringLiteral("The printer cannot be used.");
    enum class Fit { None, Width, Page } m_fit = Fit::None;
    std::function<QString(const QString&)> m_translate;
    bool m_preparing = false;
    bool m_stopRequested = false;
};
