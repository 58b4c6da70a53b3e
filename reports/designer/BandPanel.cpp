/*
 * Edits the current band through a form whose widgets all write through edit(). edit() applies one
 * change to the band at the document's current page and band as a named, undoable document change.
 * load() refills every widget from the report whenever the document reports a change of report or
 * selection. While it runs, it sets m_loading so that the setters' own signals do not write back.
 * Kind index, height in tenths of a millimetre and data set name are converted the same way in
 * both directions.
 */
#include "BandPanel.h"

#include "DesignerDocument.h"
#include "DesignerHost.h"
#include "ExpressionEditor.h"
#include "ReportEdits.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>

QStringList BandPanel::kindKeys()
{
    return {QStringLiteral("[DES_BAND_TITLE]"),        QStringLiteral("[DES_BAND_PAGEHEADER]"),
            QStringLiteral("[DES_BAND_COLUMNHEADER]"), QStringLiteral("[DES_BAND_GROUPHEADER]"),
            QStringLiteral("[DES_BAND_MASTERDATA]"),   QStringLiteral("[DES_BAND_GROUPFOOTER]"),
            QStringLiteral("[DES_BAND_MASTERFOOTER]"), QStringLiteral("[DES_BAND_PAGEFOOTER]"),
            QStringLiteral("[DES_BAND_SUMMARY]")};
}

BandPanel::BandPanel(DesignerDocument* document, DesignerHost* host, DesignerTranslate translate,
                     QWidget* parent)
    : QWidget(parent), m_document(document), m_host(host), m_translate(std::move(translate))
{
    auto* form = new QFormLayout(this);
    // Each row labels its field and gives the field the label's text, without '&' markers, as its
    // accessible name. The row may show a wrapper widget in place of the bare field.
    const auto row = [&](const char* key, QWidget* field, QWidget* shown = nullptr) {
        auto* label = new QLabel(t(key), this);
        label->setBuddy(field);
        field->setAccessibleName(label->text().remove(QLatin1Char('&')));
        form->addRow(label, shown ? shown : field);
    };
    m_kind = new QComboBox(this);
    // The combo index is cast straight to ReportBand::Kind and back in load(), so kindKeys must
    // list the kinds in the enum's order.
    for (const QString& key : kindKeys())
        m_kind->addItem(m_translate(key));
    row("[DES_BAND_KIND]", m_kind);
    connect(m_kind, &QComboBox::activated, this,
            [this](int i) { edit("[DES_UNDO_BAND]", [&](ReportBand& b) { b.kind = ReportBand::Kind(i); }); });
    m_name = new QLineEdit(this);
    row("[DES_BAND_NAME]", m_name);
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        const QString name = m_name->text();
        edit("[DES_UNDO_BAND]", [&](ReportBand& b) { b.name = name; });
    });
    m_height = new QDoubleSpinBox(this);
    // The band keeps its height in tenths of a millimetre: 12.3 mm is written as 123, and 123
    // loads as 12.3.
    m_height->setRange(0, ReportEdits::kMaxLength / 10.0);
    m_height->setDecimals(1);
    m_height->setSuffix(QStringLiteral(" mm"));
    // Without keyboard tracking, valueChanged fires once the entry is committed rather than per
    // keystroke, so typing 45 makes one undo step, not two.
    m_height->setKeyboardTracking(false);
    row("[DES_BAND_HEIGHT]", m_height);
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        edit("[DES_UNDO_BAND_HEIGHT]", [&](ReportBand& b) { b.height = int(std::lround(v * 10)); });
    });
    m_dataSet = new QComboBox(this);
    m_dataSet->setEditable(true);
    // Typed names are not added to the list. Both picking an item and finishing typing apply the
    // trimmed text.
    m_dataSet->setInsertPolicy(QComboBox::NoInsert);
    row("[DES_BAND_DATASET]", m_dataSet);
    const auto setDataSet = [this] {
        const QString name = m_dataSet->currentText().trimmed();
        edit("[DES_UNDO_BAND]", [&](ReportBand& b) { b.dataSet = name; });
    };
    connect(m_dataSet, &QComboBox::activated, this, setDataSet);
    connect(m_dataSet->lineEdit(), &QLineEdit::editingFinished, this, setDataSet);

    // Condition fields pair a line edit with a button that opens the expression editor. Either
    // path stores the trimmed text through set.
    const auto expressionRow = [&](const char* key, QLineEdit* edit,
                                   const std::function<void(ReportBand&, const QString&)>& set) {
        auto* box = new QWidget(this);
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new QToolButton(box);
        button->setText(QStringLiteral("…"));
        button->setToolTip(t("[DES_EXPRESSION_HINT]"));
        button->setAccessibleName(t("[DES_EXPRESSION]"));
        layout->addWidget(edit);
        layout->addWidget(button);
        row(key, edit, box);
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, set] {
            const QString value = edit->text().trimmed();
            this->edit("[DES_UNDO_BAND]", [&](ReportBand& b) { set(b, value); });
        });
        connect(button, &QToolButton::clicked, this, [this, edit, set] {
            QString value = edit->text();
            if (!askExpression(&value))
                return;
            this->edit("[DES_UNDO_BAND]", [&](ReportBand& b) { set(b, value.trimmed()); });
        });
    };
    m_condition = new QLineEdit(this);
    expressionRow("[DES_BAND_CONDITION]", m_condition,
                  [](ReportBand& b, const QString& v) { b.condition = v; });
    m_printCondition = new QLineEdit(this);
    expressionRow("[DES_BAND_PRINTIF]", m_printCondition,
                  [](ReportBand& b, const QString& v) { b.printCondition = v; });

    connect(m_document, &DesignerDocument::reportChanged, this, &BandPanel::load);
    connect(m_document, &DesignerDocument::selectionChanged, this, &BandPanel::load);
    load();
}

bool BandPanel::askExpression(QString* expression)
{
    ExpressionEditor editor(m_host, m_translate, ExpressionEditor::Mode::Expression, this);
    editor.setText(*expression);
    // Any result but Accepted leaves *expression as it was.
    if (editor.exec() != QDialog::Accepted)
        return false;
    *expression = editor.text();
    return true;
}

void BandPanel::edit(const char* undoKey, const std::function<void(ReportBand&)>& change)
{
    const int page = m_document->currentPage();
    const int band = m_document->currentBand();
    // Writes are dropped while load() fills the widgets, and when the selection no longer names a
    // band of the report.
    if (m_loading || !ReportEdits::isValidBand(m_document->report(), page, band))
        return;
    m_document->change(t(undoKey),
                       [&](Report& report, ObjectRefs&) { change(report.pages[page].bands[band]); });
}

void BandPanel::load()
{
    m_loading = true;
    const int page = m_document->currentPage();
    const int band = m_document->currentBand();
    const bool valid = ReportEdits::isValidBand(m_document->report(), page, band);
    setEnabled(valid);
    // Without a valid band, the disabled form shows a default band's values.
    const ReportBand shown = valid ? m_document->report().pages[page].bands[band] : ReportBand();
    m_kind->setCurrentIndex(int(shown.kind));
    m_name->setText(shown.name);
    m_height->setValue(shown.height / 10.0);
    m_dataSet->clear();
    // The empty first item stands for no data set, and the host's names follow. setCurrentText
    // then shows the band's data set even when the host does not offer it.
    m_dataSet->addItem(QString());
    if (m_host)
        m_dataSet->addItems(m_host->dataSetNames());
    m_dataSet->setCurrentText(shown.dataSet);
    m_condition->setText(shown.condition);
    m_printCondition->setText(shown.printCondition);
    m_loading = false;
}
