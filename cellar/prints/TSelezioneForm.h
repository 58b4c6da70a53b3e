#pragma once

#include "PrintSelection.h"

#include <QDialog>
#include <memory>

namespace Ui {
class TSelezioneForm;
}
class CellarData;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QStackedWidget;
class DateBox;

// The print selection window: the cards to print (group, producer, supplier, type, wine list, cards
// without bottles, order) or the journal's date range. Created once; each print sets the choices it
// proposes before showing it.
class TSelezioneForm : public QDialog, public PrintSelection
{
    Q_OBJECT
public:
    explicit TSelezioneForm(CellarData& data, QWidget* parent = nullptr);
    ~TSelezioneForm() override;

    // Copies the card window's value lists into the four selection lists, keeping their texts.
    void FormActivate();

    // PrintSelection
    void showPage(Page page) override;
    Page page() const override;
    void setDates(const QDate& from, const QDate& to) override;
    void setOrderEntries(const QStringList& entries) override;
    void selectOrder(int index) override;
    void setOrderEnabled(bool enabled) override;
    int orderPosition() const override;
    void setChoices(const Choices& choices) override;
    Choices choices() const override;
    bool execSelection() override;

    // Confirm: refused, with a message naming the box, while a date box holds what is no date.
    void accept() override;

    QStackedWidget* Notebook1() const;
    QComboBox* selGruppo() const;
    QComboBox* selproduttore() const;
    QComboBox* selfornitore() const;
    QComboBox* seltipologia() const;
    QComboBox* selOrder() const;
    QRadioButton* incarta() const;
    QRadioButton* noincarta() const;
    QCheckBox* convuoti() const;
    DateBox* dadata() const;
    DateBox* adata() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TSelezioneForm> ui;
    CellarData& m_data;
};
