#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class ReportDataSet;

// The data sets a report may name, such as "MainForm.Schede". Names are found without regard to case;
// a name also matches by its last part alone ("Schede") when only one set ends that way.
class ReportDataSources
{
public:
    // The set is not owned and must outlive every use of the sources.
    void add(const QString& name, ReportDataSet* set);
    ReportDataSet* find(const QString& name) const;
    QStringList names() const { return m_names; }

private:
    QHash<QString, ReportDataSet*> m_sets;  // by lower-case full name
    QHash<QString, ReportDataSet*> m_short; // by lower-case last part; null when ambiguous
    QStringList m_names;
};
