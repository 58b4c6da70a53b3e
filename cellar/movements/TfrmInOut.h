#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TfrmInOut;
}
class CellarData;

// Stand-in for the window that is still to be built: it is created in its place at start-up and
// translates its caption, but its menu command has nothing to show yet.
class TfrmInOut : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmInOut(CellarData& data, QWidget* parent = nullptr);
    ~TfrmInOut() override;

    int exec() override { return QDialog::Rejected; }

private:
    std::unique_ptr<Ui::TfrmInOut> ui;
};
