/*
 * Stores the table folder, adding the platform separator unless the path is empty or already ends
 * in either slash.
 */
#include "TVolgaDatabase.h"

namespace {
#ifdef _WIN32
constexpr char separator = '\\';
#else
constexpr char separator = '/';
#endif
} // namespace

void TVolgaDatabase::setDatabasePath(const std::string& path)
{
    m_path = path;
    if (!m_path.empty() && m_path.back() != '/' && m_path.back() != '\\')
        m_path += separator;
}
