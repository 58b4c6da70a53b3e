/*
 * Hands out the scripted passwords in order, one per askPassword call, and then answers with
 * nullopt. It also counts how often the invalid-password notice is shown.
 */
#pragma once

#include "VolgaPasswordPrompt.h"

#include <string>
#include <vector>

// Types the given passwords one after the other, then cancels.
class ScriptedPasswordPrompt : public VolgaPasswordPrompt
{
public:
    explicit ScriptedPasswordPrompt(std::vector<std::string> typed) : m_typed(std::move(typed)) {}

    int asked = 0;
    int invalidShown = 0;

    std::optional<std::string> askPassword(const std::string&) override
    {
        // With an empty list, the first call already cancels, and asked stops growing once the
        // list is used up.
        if (asked >= static_cast<int>(m_typed.size()))
            return std::nullopt;
        return m_typed[static_cast<std::size_t>(asked++)];
    }
    void showInvalidPassword() override { ++invalidShown; }

private:
    std::vector<std::string> m_typed;
};
