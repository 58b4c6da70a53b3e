/*
 * Builds the dialog from its form, whose texts are bracketed keys translated here at construction.
 * The field list comes from the host through DataFieldList; variables and functions are fixed
 * names. Activating an item in any list inserts it at the cursor, wrapped in square brackets in
 * Text mode and bare in Expression mode. check picks ExpressionCheck::check or checkExpression by
 * mode, runs it against the host's data sets or an empty set, shows the outcome in the result
 * label and returns the error. setText clears an outcome left from earlier text.
 */
#include "ExpressionEditor.h"

#include "ui_ExpressionEditor.h"

#include "DataFieldList.h"
#include "DesignerHost.h"
#include "ExpressionCheck.h"
#include "FieldMime.h"
#include "MenuAccelerators.h"

#include <ReportDataSources.h>

#include <QPushButton>

ExpressionEditor::ExpressionEditor(DesignerHost* host, DesignerTranslate translate, Mode mode,
                                   QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ExpressionEditor>()), m_host(host),
      m_translate(std::move(translate)), m_mode(mode)
{
    ui->setupUi(this);
    const auto t = [this](const char* key) { return m_translate(QString::fromLatin1(key)); };
    // The form's title is a menu key; MenuAccelerators::title drops its accelerator mark and
    // trailing dots once it is translated.
    setWindowTitle(MenuAccelerators::title(m_translate(windowTitle())));
    // Each list is named for assistive technology by the label that stands over it.
    const std::pair<QLabel*, QWidget*> labelled[] = {{ui->lblText, ui->edtText},
                                                     {ui->lblFields, ui->lstFields},
                                                     {ui->lblVariables, ui->lstVariables},
                                                     {ui->lblFunctions, ui->lstFunctions}};
    for (const auto& [label, field] : labelled) {
        label->setText(m_translate(label->text()));
        // The accessible name is taken after translation, with the '&' marks removed.
        field->setAccessibleName(QString(label->text()).remove(QLatin1Char('&')));
    }
    ui->lblResult->setAccessibleName(t("[DES_CHECK]"));

    DataFieldList::fill(ui->lstFields, m_host);
    ui->lstVariables->addItems({QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("PAGE#"),
                                QStringLiteral("TOTALPAGES"), QStringLiteral("LINE#")});
    ui->lstFunctions->addItems({QStringLiteral("IIF(,,)"), QStringLiteral("UPPER()"),
                                QStringLiteral("LOWER()"), QStringLiteral("TRIM()"),
                                QStringLiteral("LENGTH()"), QStringLiteral("COPY(,,)"),
                                QStringLiteral("POS(,)"), QStringLiteral("STR()"), QStringLiteral("INT()"),
                                QStringLiteral("ROUND()"), QStringLiteral("ABS()"), QStringLiteral("FRAC()"),
                                QStringLiteral("FORMATFLOAT('',)"), QStringLiteral("FORMATDATETIME('',)"),
                                QStringLiteral("SUM()"), QStringLiteral("COUNT()"), QStringLiteral("AVG()"),
                                QStringLiteral("MIN()"), QStringLiteral("MAX()")});

    ui->buttons->button(QDialogButtonBox::Ok)->setText(t("[DES_BTN_OK]"));
    ui->buttons->button(QDialogButtonBox::Cancel)->setText(t("[DES_BTN_CANCEL]"));
    // The check button is an action-role button, so pressing it runs check and leaves the dialog
    // open.
    QPushButton* checkButton = ui->buttons->addButton(t("[DES_CHECK]"), QDialogButtonBox::ActionRole);
    checkButton->setObjectName(QStringLiteral("btnCheck"));
    checkButton->setToolTip(t("[DES_CHECK_HINT]"));
    connect(ui->buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(ui->buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(checkButton, &QPushButton::clicked, this, [this] { check(); });

    // wrap captures only the mode, so all three lists follow the same bracket rule.
    const bool brackets = m_mode == Mode::Text;
    const auto wrap = [brackets](const QString& s) {
        return brackets ? QLatin1Char('[') + s + QLatin1Char(']') : s;
    };
    connect(ui->lstFields, &QTreeWidget::itemActivated, this, [this, wrap](QTreeWidgetItem* item) {
        FieldMime field;
        if (DataFieldList::fieldOf(item, &field))
            insert(wrap(field.expression().mid(1).chopped(1)));
    });
    connect(ui->lstVariables, &QListWidget::itemActivated, this,
            [this, wrap](QListWidgetItem* item) { insert(wrap(item->text())); });
    connect(ui->lstFunctions, &QListWidget::itemActivated, this,
            [this, wrap](QListWidgetItem* item) { insert(wrap(item->text())); });
    ui->edtText->setFocus();
}

ExpressionEditor::~ExpressionEditor() = default;

void ExpressionEditor::setText(const QString& text)
{
    ui->edtText->setPlainText(text);
    ui->lblResult->clear();
}

QString ExpressionEditor::text() const
{
    return ui->edtText->toPlainText();
}

void ExpressionEditor::insert(const QString& piece)
{
    ui->edtText->insertPlainText(piece);
    // Focus goes back to the editor after an item in a list was activated, so typing can continue
    // where the piece went in.
    ui->edtText->setFocus();
}

QString ExpressionEditor::check()
{
    // none lives for this call and stands in when there is no host or the host offers no data, so
    // the check still runs, against no data sets.
    ReportDataSources none;
    const ReportDataSources* sources = m_host ? m_host->sources() : nullptr;
    const ReportDataSources& use = sources ? *sources : none;
    // In Text mode the whole text is checked, with fixed text passing; in Expression mode blank
    // text is reported as sound without being parsed.
    const QString error = m_mode == Mode::Text || text().trimmed().isEmpty()
                              ? (m_mode == Mode::Text ? ExpressionCheck::check(text(), use) : QString())
                              : ExpressionCheck::checkExpression(text(), use);
    ui->lblResult->setText(error.isEmpty()
                               ? m_translate(QStringLiteral("[DES_EXPR_OK]"))
                               : m_translate(QStringLiteral("[DES_EXPR_ERROR]")) + QLatin1Char(' ') + error);
    return error;
}

QString ExpressionEditor::errorText() const
{
    // The label as shown, so after a sound check it holds the translated OK message, not an empty
    // string.
    return ui->lblResult->text();
}
