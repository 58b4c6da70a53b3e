#pragma once

#include "DesignerTranslate.h"

#include <ReportObject.h>

#include <QWidget>
#include <functional>

class ColorButton;
class DesignerDocument;
class DesignerHost;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The properties of the chosen objects: position and size, text, font, colours, frame, alignment,
// wrapping, stretching, display format, shape and the kind of barcode. A change applies to every chosen object as one undo
// step; what the objects do not share shows as the first one has it.
class ObjectPanel : public QWidget
{
    Q_OBJECT
public:
    ObjectPanel(DesignerDocument* document, DesignerHost* host, DesignerTranslate translate,
                QWidget* parent = nullptr);

    // Opens the expression editor on the first chosen object's text.
    void editText();

private:
    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    void load();
    enum class Fit { Keep, GrowToText };
    // One undo step changing every chosen object; GrowToText then makes text boxes tall enough for
    // their text (after a change of the text or its font).
    void edit(const char* undoKey, Fit fit, const std::function<void(ReportObject&)>& change);
    void edit(const char* undoKey, const std::function<void(ReportObject&)>& change)
    {
        edit(undoKey, Fit::Keep, change);
    }
    void editGeometry();

    DesignerDocument* m_document;
    DesignerHost* m_host;
    DesignerTranslate m_translate;
    bool m_loading = false;

    QDoubleSpinBox* m_x;
    QDoubleSpinBox* m_y;
    QDoubleSpinBox* m_width;
    QDoubleSpinBox* m_height;
    QLineEdit* m_text;
    QToolButton* m_textButton;
    QFontComboBox* m_font;
    QDoubleSpinBox* m_size;
    QCheckBox* m_bold;
    QCheckBox* m_italic;
    QCheckBox* m_underline;
    ColorButton* m_textColor;
    ColorButton* m_fillColor;
    QCheckBox* m_frame[4];
    QDoubleSpinBox* m_frameWidth;
    ColorButton* m_frameColor;
    QComboBox* m_hAlign;
    QComboBox* m_vAlign;
    QCheckBox* m_wrap;
    QCheckBox* m_stretch;
    QLineEdit* m_format;
    QComboBox* m_shape;
    QComboBox* m_symbology;
    QCheckBox* m_humanReadable;
};
