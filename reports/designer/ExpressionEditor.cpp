#include "ExpressionEditor.h"

#include "DesignerHost.h"
#include "ExpressionCheck.h"
#include "FieldMime.h"

#include <ReportDataSources.h>

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

ExpressionEditor::ExpressionEditor(DesignerHost* host, DesignerTranslate translate, Mode mode,
                                   QWidget* parent)
    : QDialog(parent), m_host(host), m_translate(std::move(translate)), m_mode(mode),
      m_edit(new QPlainTextEdit(this)), m_fields(new QTreeWidget(this)), m_variables(new QListWidget(this)),
      m_functions(new QListWidget(this)), m_result(new QLabel(this))
{
    const auto t = [this](const char* key) { return m_translate(QString::fromLatin1(key)); };
    setWindowTitle(t("[DES_EXPRESSION]"));
    auto* grid = new QGridLayout(this);
    auto* textLabel = new QLabel(t("[DES_EXPR_TEXT]"), this);
    textLabel->setBuddy(m_edit);
    m_edit->setAccessibleName(textLabel->text());
    m_edit->setTabChangesFocus(true);
    grid->addWidget(textLabel, 0, 0, 1, 3);
    grid->addWidget(m_edit, 1, 0, 1, 3);

    auto* fieldsLabel = new QLabel(t("[DES_FIELDS]"), this);
    fieldsLabel->setBuddy(m_fields);
    m_fields->setHeaderHidden(true);
    m_fields->setAccessibleName(fieldsLabel->text());
    if (m_host)
        for (const QString& set : m_host->dataSetNames()) {
            auto* top = new QTreeWidgetItem(m_fields, QStringList(set));
            for (const QString& f : m_host->fieldNames(set))
                new QTreeWidgetItem(top, QStringList(f));
        }
    auto* variablesLabel = new QLabel(t("[DES_VARIABLES]"), this);
    variablesLabel->setBuddy(m_variables);
    m_variables->setAccessibleName(variablesLabel->text());
    m_variables->addItems({QStringLiteral("DATE"), QStringLiteral("TIME"), QStringLiteral("PAGE#"),
                           QStringLiteral("TOTALPAGES"), QStringLiteral("LINE#")});
    auto* functionsLabel = new QLabel(t("[DES_FUNCTIONS]"), this);
    functionsLabel->setBuddy(m_functions);
    m_functions->setAccessibleName(functionsLabel->text());
    m_functions->addItems({QStringLiteral("IIF(,,)"), QStringLiteral("UPPER()"), QStringLiteral("LOWER()"),
                           QStringLiteral("TRIM()"), QStringLiteral("LENGTH()"), QStringLiteral("COPY(,,)"),
                           QStringLiteral("POS(,)"), QStringLiteral("STR()"), QStringLiteral("INT()"),
                           QStringLiteral("ROUND()"), QStringLiteral("ABS()"), QStringLiteral("FRAC()"),
                           QStringLiteral("FORMATFLOAT('',)"), QStringLiteral("FORMATDATETIME('',)"),
                           QStringLiteral("SUM()"), QStringLiteral("COUNT()"), QStringLiteral("AVG()"),
                           QStringLiteral("MIN()"), QStringLiteral("MAX()")});
    grid->addWidget(fieldsLabel, 2, 0);
    grid->addWidget(variablesLabel, 2, 1);
    grid->addWidget(functionsLabel, 2, 2);
    grid->addWidget(m_fields, 3, 0);
    grid->addWidget(m_variables, 3, 1);
    grid->addWidget(m_functions, 3, 2);
    m_result->setWordWrap(true);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_result, 4, 0, 1, 3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(t("[DES_BTN_OK]"));
    buttons->button(QDialogButtonBox::Cancel)->setText(t("[DES_BTN_CANCEL]"));
    QPushButton* checkButton = buttons->addButton(t("[DES_CHECK]"), QDialogButtonBox::ActionRole);
    checkButton->setToolTip(t("[DES_CHECK_HINT]"));
    grid->addWidget(buttons, 5, 0, 1, 3);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(checkButton, &QPushButton::clicked, this, [this] { check(); });

    const bool brackets = m_mode == Mode::Text;
    const auto wrap = [brackets](const QString& s) {
        return brackets ? QLatin1Char('[') + s + QLatin1Char(']') : s;
    };
    connect(m_fields, &QTreeWidget::itemActivated, this, [this, wrap](QTreeWidgetItem* item) {
        if (item->parent())
            insert(wrap(FieldMime{item->parent()->text(0), item->text(0)}.expression().mid(1).chopped(1)));
    });
    connect(m_variables, &QListWidget::itemActivated, this,
            [this, wrap](QListWidgetItem* item) { insert(wrap(item->text())); });
    connect(m_functions, &QListWidget::itemActivated, this,
            [this, wrap](QListWidgetItem* item) { insert(wrap(item->text())); });
    resize(640, 440);
}

void ExpressionEditor::setText(const QString& text)
{
    m_edit->setPlainText(text);
    m_result->clear();
}

QString ExpressionEditor::text() const
{
    return m_edit->toPlainText();
}

void ExpressionEditor::insert(const QString& piece)
{
    m_edit->insertPlainText(piece);
    m_edit->setFocus();
}

QString ExpressionEditor::check()
{
    ReportDataSources none;
    const ReportDataSources* sources = m_host ? m_host->sources() : nullptr;
    const ReportDataSources& use = sources ? *sources : none;
    const QString error = m_mode == Mode::Text || text().trimmed().isEmpty()
                              ? (m_mode == Mode::Text ? ExpressionCheck::check(text(), use) : QString())
                              : ExpressionCheck::checkExpression(text(), use);
    m_result->setText(error.isEmpty()
                          ? m_translate(QStringLiteral("[DES_EXPR_OK]"))
                          : m_translate(QStringLiteral("[DES_EXPR_ERROR]")) + QLatin1Char(' ') + error);
    return error;
}

QString ExpressionEditor::errorText() const
{
    return m_result->text();
}
