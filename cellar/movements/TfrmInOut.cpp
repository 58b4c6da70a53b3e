#include "TfrmInOut.h"

#include "ui_TfrmInOut.h"

#include "CellarData.h"

TfrmInOut::TfrmInOut(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmInOut>())
{
    ui->setupUi(this);
    setWindowTitle(data.traduci(windowTitle()));
}

TfrmInOut::~TfrmInOut() = default;
