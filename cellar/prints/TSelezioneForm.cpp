#include "TSelezioneForm.h"

#include "ui_TSelezioneForm.h"

#include "CellarData.h"

TSelezioneForm::TSelezioneForm(CellarData& data, QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSelezioneForm>())
{
    ui->setupUi(this);
    setWindowTitle(data.traduci(windowTitle()));
}

TSelezioneForm::~TSelezioneForm() = default;

void TSelezioneForm::StampeClick(int id)
{
    Q_UNUSED(id)
}

void TSelezioneForm::Personalizzazionestampe1Click() {}
