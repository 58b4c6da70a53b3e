#include "CellarDesignerHost.h"

#include "CellarData.h"

CellarDesignerHost::CellarDesignerHost(CellarData& data, Translate translate, Preview preview)
    : m_data(data), m_translate(std::move(translate)), m_preview(std::move(preview)), m_sources(data)
{
}

QStringList CellarDesignerHost::dataSetNames() const
{
    return {QStringLiteral("MainForm.Schede"), QStringLiteral("MainForm.giornale"),
            QStringLiteral("MainForm.intestazione")};
}

DataSet* CellarDesignerHost::setNamed(const QString& name) const
{
    if (name.compare(QLatin1String("MainForm.Schede"), Qt::CaseInsensitive) == 0)
        return &m_data.Schede();
    if (name.compare(QLatin1String("MainForm.giornale"), Qt::CaseInsensitive) == 0)
        return &m_data.giornale();
    if (name.compare(QLatin1String("MainForm.intestazione"), Qt::CaseInsensitive) == 0)
        return &m_data.intestazione();
    return nullptr;
}

QStringList CellarDesignerHost::fieldNames(const QString& dataSet) const
{
    QStringList names;
    if (const DataSet* set = setNamed(dataSet))
        for (int i = 0; i < set->fields().count(); ++i)
            names.append(set->fields().at(i).name);
    return names;
}

void CellarDesignerHost::preview(const Report& report, QWidget* parent)
{
    if (m_preview)
        m_preview(report, m_sources.sources(), parent);
}
