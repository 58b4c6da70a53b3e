/*
 * Keeps one function-local static set of passwords that every table shares; add and remove ignore
 * duplicates and absent entries, and iteration follows sorted order.
 */
#include "VolgaPasswordList.h"

VolgaPasswordList& VolgaPasswordList::instance()
{
    static VolgaPasswordList list;
    return list;
}

void VolgaPasswordList::add(const std::string& password)
{
    m_passwords.insert(password);
}

void VolgaPasswordList::remove(const std::string& password)
{
    m_passwords.erase(password);
}

bool VolgaPasswordList::contains(const std::string& password) const
{
    return m_passwords.count(password) != 0;
}

void VolgaPasswordList::clear()
{
    m_passwords.clear();
}
