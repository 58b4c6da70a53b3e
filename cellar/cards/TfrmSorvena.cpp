#include "TfrmSorvena.h"

#include "ui_TfrmSorvena.h"

#include "CellarData.h"

TfrmSorvena::TfrmSorvena(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfrmSorvena>())
{
    ui->setupUi(this);
    setWindowTitle(data.traduci(windowTitle()));
}

TfrmSorvena::~TfrmSorvena() = default;
