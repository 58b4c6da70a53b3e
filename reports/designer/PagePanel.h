/*
 * Declares the page setup form: title, paper, orientation, margins and a sheet of labels, each
 * field feeding one undoable edit of the document's current page.
 */
#pragma once

#include "DesignerTranslate.h"

#include <Report.h>

#include <QWidget>
#include <functional>

class DesignerDocument;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

// Page setup (paper, orientation, margins, a sheet of labels) and the report's title.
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
    void editLabels();
    void chooseSheet(int index);

    DesignerDocument* m_document;
    DesignerTranslate m_translate;
    // Set while load writes the fields, so the change signals that writing triggers make no edits.
    bool m_loading = false;

    QLineEdit* m_title;
    QComboBox* m_paper;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QComboBox* m_orientation;
    // Left, top, right and bottom, the order QMargins takes them in.
    QDoubleSpinBox* m_margins[4];
    QComboBox* m_sheet;
    QSpinBox* m_columns;
    QSpinBox* m_rows;
    QDoubleSpinBox* m_labelWidth;
    QDoubleSpinBox* m_labelHeight;
    QDoubleSpinBox* m_gapX;
    QDoubleSpinBox* m_gapY;
    // The copies text as typed; it is stored trimmed.
    QLineEdit* m_copies;
};
