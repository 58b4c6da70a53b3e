/*
 * Asks for a version-3 password in the login dialog and shows the invalid-password box, converting
 * between the old code page and Unicode.
 */
#include "DialogPasswordPrompt.h"

#include "Cp1252.h"
#include "LoginPasswordDialog.h"

#include <QApplication>
#include <QMessageBox>

std::optional<std::string> DialogPasswordPrompt::askPassword(const std::string& previousAttempt)
{
    LoginPasswordDialog dialog(m_owner);
    dialog.setPassword(Cp1252::toUnicode(previousAttempt));
    // Cancelling or closing the dialog yields no password.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return Cp1252::fromUnicode(dialog.password());
}

void DialogPasswordPrompt::showInvalidPassword()
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(),
                    QString::fromLatin1(VolgaPasswordPrompt::invalidPasswordMessage), QMessageBox::Ok,
                    m_owner);
    box.exec();
}
