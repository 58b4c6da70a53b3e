#pragma once

#include "DesignerTranslate.h"

#include <QDialog>
#include <memory>

namespace Ui {
class ExpressionEditor;
}
class DesignerHost;

// Edits the text of an object or a band's condition: lists of fields, variables and functions to insert
// at the cursor, and a check that shows what is wrong with an expression. In condition mode the whole
// text is one expression; otherwise expressions stand in square brackets among fixed text.
class ExpressionEditor : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Text, Expression };

    ExpressionEditor(DesignerHost* host, DesignerTranslate translate, Mode mode, QWidget* parent = nullptr);
    ~ExpressionEditor() override;

    void setText(const QString& text);
    QString text() const;
    // Checks the text and shows the outcome; returns the error (empty when sound).
    QString check();
    QString errorText() const;

private:
    void insert(const QString& piece);

    std::unique_ptr<Ui::ExpressionEditor> ui;
    DesignerHost* m_host;
    DesignerTranslate m_translate;
    Mode m_mode;
};
