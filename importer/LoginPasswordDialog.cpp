/*
 * Shows the small fixed-size password dialog: OK accepts and Cancel rejects. Each time it is shown
 * it is centred and the field is focused and selected, so typing replaces the previous attempt.
 */
#include "LoginPasswordDialog.h"

#include "ui_LoginPasswordDialog.h"

#include <QGuiApplication>
#include <QScreen>

LoginPasswordDialog::LoginPasswordDialog(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::LoginPasswordDialog>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // The size is fixed to the form's layout, with no resizing.
    setFixedSize(205, 116);
    connect(ui->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

LoginPasswordDialog::~LoginPasswordDialog() = default;

void LoginPasswordDialog::setPassword(const QString& password)
{
    ui->Password->setText(password);
    ui->Password->selectAll();
}

QString LoginPasswordDialog::password() const
{
    return ui->Password->text();
}

void LoginPasswordDialog::showEvent(QShowEvent* event)
{
    // Centred on the primary screen's free area whenever one exists; otherwise the position is
    // left as it is.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    ui->Password->setFocus();
    ui->Password->selectAll();
    QDialog::showEvent(event);
}
