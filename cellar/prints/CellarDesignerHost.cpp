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

QString CellarDesignerHost::fieldCaption(const QString& dataSet, const QString& field) const
{
    const auto captionIn = [&field](const DataSet& set) {
        const int at = set.fields().indexOf(field);
        return at >= 0 ? set.fields().at(at).captionKey : QString();
    };
    const DataSet* set = setNamed(dataSet);
    QString key = set ? captionIn(*set) : QString();
    // A journal row copies the card's code, description, vintage, bottles and prices, the header holds
    // the usual mark-up: titled as the card list titles them. The journal's own columns as the journal
    // window titles them.
    if (key.isEmpty() && set && set != &m_data.Schede())
        key = captionIn(m_data.Schede());
    if (key.isEmpty() && set == &m_data.giornale()) {
        if (field.compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0)
            key = QStringLiteral("[DATA]");
        else if (field.compare(QLatin1String("Causale"), Qt::CaseInsensitive) == 0)
            key = QStringLiteral("[CAUSALE]");
    }
    if (key.isEmpty())
        return field;
    const QString caption = m_translate(key).trimmed();
    // A language file without the key: the stored name says more than the key does.
    return caption.isEmpty() || caption == key ? field : caption;
}

void CellarDesignerHost::preview(const Report& report, QWidget* parent)
{
    if (m_preview)
        m_preview(report, m_sources.sources(), parent);
}
