#pragma once

#include <exception>

// Preparing a report was stopped by the user: nothing was printed or written, and nothing needs saying.
class ReportCancelled : public std::exception
{
public:
    const char* what() const noexcept override { return "the report was stopped"; }
};
