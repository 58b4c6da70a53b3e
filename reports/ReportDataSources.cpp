/*
 * Registers data sets under their lower-case full name and, for dotted names, under their
 * lower-case last part, which find falls back to when the full name is unknown.
 */
#include "ReportDataSources.h"

void ReportDataSources::add(const QString& name, ReportDataSet* set)
{
    const QString key = name.toLower();
    // The name is listed once, in its first spelling; adding it again only replaces the set.
    if (!m_sets.contains(key))
        m_names << name;
    m_sets.insert(key, set);
    const int dot = key.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        const QString last = key.mid(dot + 1);
        // "MainForm.Schede" stores "schede"; a different set ending in "schede" turns the entry
        // null for good, and adding the same set again leaves it as it is.
        auto it = m_short.find(last);
        if (it == m_short.end())
            m_short.insert(last, set);
        else if (it.value() != set)
            it.value() = nullptr;
    }
}

ReportDataSet* ReportDataSources::find(const QString& name) const
{
    // Surrounding spaces are dropped, and the full name wins over a short one.
    const QString key = name.trimmed().toLower();
    if (ReportDataSet* set = m_sets.value(key))
        return set;
    return m_short.value(key);
}
