#pragma once

#include <string>

// The folder of version-3 tables; it only completes table names that have no folder part.
class TVolgaDatabase
{
public:
    const std::string& databasePath() const { return m_path; }
    // Adds the final path separator when missing.
    void setDatabasePath(const std::string& path);

private:
    std::string m_path;
};
