#pragma once

#include "DesignerTranslate.h"

#include <ReportBand.h>

#include <QWidget>
#include <functional>

class DesignerDocument;
class DesignerHost;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;

// The properties of the current band: kind, name, height, the data set it prints, the condition of a
// group and the condition under which it prints at all.
class BandPanel : public QWidget
{
    Q_OBJECT
public:
    BandPanel(DesignerDocument* document, DesignerHost* host, DesignerTranslate translate,
              QWidget* parent = nullptr);

    static QStringList kindKeys();

private:
    QString t(const char* key) const { return m_translate(QString::fromLatin1(key)); }
    void load();
    void edit(const char* undoKey, const std::function<void(ReportBand&)>& change);
    // Asks for an expression with the expression editor; false when cancelled.
    bool askExpression(QString* expression);

    DesignerDocument* m_document;
    DesignerHost* m_host;
    DesignerTranslate m_translate;
    bool m_loading = false;

    QComboBox* m_kind;
    QLineEdit* m_name;
    QDoubleSpinBox* m_height;
    QComboBox* m_dataSet;
    QLineEdit* m_condition;
    QLineEdit* m_printCondition;
};
