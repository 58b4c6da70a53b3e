/*
 * Builds the label-start dialog from its designer form, passes each visible text through the given
 * translate function, and maps ReportEngine::LabelOptions to and from its two controls.
 */
#include "LabelStartDialog.h"

#include "ui_LabelStartDialog.h"

#include <QPushButton>

LabelStartDialog::LabelStartDialog(const std::function<QString(const QString&)>& translate, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::LabelStartDialog>())
{
    ui->setupUi(this);
    setWindowTitle(translate(windowTitle()));
    ui->startLabel->setText(translate(ui->startLabel->text()));
    ui->oneLabel->setText(translate(ui->oneLabel->text()));
    ui->start->setAccessibleName(translate(ui->start->accessibleName()));
    ui->buttons->button(QDialogButtonBox::Ok)->setText(translate(QStringLiteral("[CONFERMA]")));
    ui->buttons->button(QDialogButtonBox::Cancel)->setText(translate(QStringLiteral("[ANNULLA]")));
}

LabelStartDialog::~LabelStartDialog() = default;

void LabelStartDialog::setOptions(const ReportEngine::LabelOptions& options, int labelsPerSheet,
                                  bool perBottle)
{
    // std::max keeps a range of at least 1 to 1 when labelsPerSheet is 0 or less.
    ui->start->setRange(1, std::max(1, labelsPerSheet));
    ui->start->setValue(options.start);
    ui->oneLabel->setChecked(options.oncePerRow);
    ui->oneLabel->setVisible(perBottle);
}

ReportEngine::LabelOptions LabelStartDialog::options() const
{
    // A hidden box counts as unchecked, so a sheet without per-bottle labels never returns
    // oncePerRow true, even when the stored option had it set.
    return {ui->start->value(), ui->oneLabel->isVisibleTo(this) && ui->oneLabel->isChecked()};
}
