#include "TManutenzioneForm.h"

#include "ui_TManutenzioneForm.h"

#include "CellarData.h"

TManutenzioneForm::TManutenzioneForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TManutenzioneForm>())
{
    ui->setupUi(this);
    setWindowTitle(data.traduci(windowTitle()));
}

TManutenzioneForm::~TManutenzioneForm() = default;
