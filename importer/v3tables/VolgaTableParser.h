#pragma once

#include "VolgaTableImage.h"

#include <string>
#include <vector>

class VolgaPasswordPrompt;

// Turns the bytes of one version-3 table file into a loaded table, or throws VolgaError with the
// final message text (prefix included where the user sees one).
class VolgaTableParser
{
public:
    // Counts above this make the record list refuse its capacity.
    static constexpr std::int32_t maxRecordCount = 134217727;

    static VolgaTableImage parse(std::vector<std::uint8_t> bytes, const std::string& password,
                                 VolgaPasswordPrompt* prompt);
};
