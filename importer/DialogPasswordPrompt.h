#pragma once

#include "VolgaPasswordPrompt.h"

class QWidget;

// Asks for typed passwords with the "Login password" dialog; texts go to the reader in the old
// program's code page.
class DialogPasswordPrompt : public VolgaPasswordPrompt
{
public:
    explicit DialogPasswordPrompt(QWidget* owner) : m_owner(owner) {}

    std::optional<std::string> askPassword(const std::string& previousAttempt) override;
    void showInvalidPassword() override;

private:
    QWidget* m_owner;
};
