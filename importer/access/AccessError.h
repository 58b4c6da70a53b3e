#pragma once

#include <stdexcept>
#include <string>

// Why an Access file cannot be brought across: one message a user can read, naming what is wrong.
class AccessError : public std::runtime_error
{
public:
    explicit AccessError(const std::string& message) : std::runtime_error(message) {}
};
