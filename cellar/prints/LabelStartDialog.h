#pragma once

#include "ReportEngine.h"

#include <QDialog>
#include <functional>
#include <memory>

namespace Ui {
class LabelStartDialog;
}

// Asked before a sheet of labels prints: the label of the first sheet to start at, so that a sheet
// used in part goes back into the printer, and whether each wine prints one label rather than one per
// bottle. Texts pass through translate.
class LabelStartDialog : public QDialog
{
    Q_OBJECT
public:
    LabelStartDialog(const std::function<QString(const QString&)>& translate, QWidget* parent = nullptr);
    ~LabelStartDialog() override;

    // labelsPerSheet bounds the start; perBottle says whether the sheet prints a label per bottle at all.
    void setOptions(const ReportEngine::LabelOptions& options, int labelsPerSheet, bool perBottle);
    ReportEngine::LabelOptions options() const;

private:
    std::unique_ptr<Ui::LabelStartDialog> ui;
};
