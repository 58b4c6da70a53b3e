#pragma once

#include "PreparedReport.h"

#include <QDialog>

class PreviewSeams;
class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class ReportPageView;

// The preview window: the report's title in the caption, one page at a time with page navigation,
// zoom from 25 % to 400 % or fit to width or page, printing through the system print dialog and export
// to PDF, plain text or rich text. Texts of its own controls pass through translate.
class ReportPreview : public QDialog
{
    Q_OBJECT
public:
    ReportPreview(const PreparedReport& report, QWidget* parent = nullptr);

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

    void print();
    void exportReport();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* button(const QString& text, const QString& tip, const QKeySequence& key);
    void zoomChosen(int index);
    void updateControls();

    PreparedReport m_report;
    PreviewSeams* m_seams;
    ReportPageView* m_view;
    QScrollArea* m_scroll;
    QSpinBox* m_pageBox;
    QLabel* m_pageCount;
    QComboBox* m_zoomBox;
    QToolButton *m_first, *m_prev, *m_next, *m_last, *m_print, *m_export, *m_close;
    enum class Fit { None, Width, Page } m_fit = Fit::None;
};
