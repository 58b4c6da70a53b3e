#pragma once

#include <stdexcept>
#include <string>

// Failure of a version-3 table operation. what() is the exact text the user or the log sees,
// prefix included ("Error opening table: ..."), so callers never rebuild messages.
class VolgaError : public std::runtime_error
{
public:
    explicit VolgaError(const std::string& message);
};
