#pragma once

#include "DesignerTranslate.h"

#include <Report.h>

#include <QWidget>
#include <functional>

class DesignerDocument;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

// Page setup (paper, orientation, margins) and the report's title.
class PagePanel : public QWidget
{
    Q_OBJECT
public:
    PagePanel(DesignerDocument* document, DesignerTranslate translate, QWidget* parent = nullptr);

private:
    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    void load();
    void edit(const char* undoKey, const std::function<void(Report&)>& change);
    void editPage();

    DesignerDocument* m_document;
    DesignerTranslate m_translate;
    bool m_loading = false;

    QLineEdit* m_title;
    QComboBox* m_paper;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QComboBox* m_orientation;
    QDoubleSpinBox* m_margins[4];
};
