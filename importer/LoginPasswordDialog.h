#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class LoginPasswordDialog;
}

// Asks for the password of a protected version-3 table; the previous attempt shows selected.
class LoginPasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LoginPasswordDialog(QWidget* parent = nullptr);
    ~LoginPasswordDialog() override;

    void setPassword(const QString& password);
    QString password() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::LoginPasswordDialog> ui;
};
