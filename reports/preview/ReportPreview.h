#pragma once

#include "PreparedReport.h"

#include <QDialog>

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
};
