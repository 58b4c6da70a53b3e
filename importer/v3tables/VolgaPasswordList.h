#pragma once

#include <set>
#include <string>

// The program-wide list of passwords tried on every protected table, in sorted order. It holds every
// password given to a table's Password and every typed password that opened a table; it lives as
// long as the program and is not locked (the reader runs on one thread).
class VolgaPasswordList
{
public:
    static VolgaPasswordList& instance();

    void add(const std::string& password);
    void remove(const std::string& password);
    bool contains(const std::string& password) const;
    const std::set<std::string>& passwords() const { return m_passwords; }
    void clear();

private:
    VolgaPasswordList() = default;

    std::set<std::string> m_passwords;
};
