#pragma once

#include <optional>
#include <string>

// Seam for the typed-password dialog of protected tables. The desktop program answers it with a
// modal dialog; tests answer it with canned passwords. A table without a prompt skips typed attempts.
class VolgaPasswordPrompt
{
public:
    static constexpr const char* caption = "Login password";
    static constexpr const char* label = "Enter password:";
    static constexpr const char* invalidPasswordMessage = "Password is invalid. Try again";
    static constexpr int maxPasswordLength = 255;

    virtual ~VolgaPasswordPrompt() = default;

    // Asks for a password; the edit shows previousAttempt selected (empty on the first attempt).
    // Returns the typed text, or no value when the user pressed "Cancel".
    virtual std::optional<std::string> askPassword(const std::string& previousAttempt) = 0;
    // Tells the user that the attempt failed and another one follows.
    virtual void showInvalidPassword() = 0;
};
