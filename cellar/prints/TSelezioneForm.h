#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TSelezioneForm;
}
class CellarData;

// Stand-in for the window that is still to be built: it is created in its place at start-up and
// translates its caption, but its menu command has nothing to show yet.
class TSelezioneForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSelezioneForm(CellarData& data, QWidget* parent = nullptr);
    ~TSelezioneForm() override;

    int exec() override { return QDialog::Rejected; }

    // The print menu's items and the report designer command of the main window.
    void StampeClick(int id);
    void Personalizzazionestampe1Click();

private:
    std::unique_ptr<Ui::TSelezioneForm> ui;
};
