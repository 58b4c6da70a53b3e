#pragma once

#include "CellarReportSources.h"

#include <DesignerHost.h>
#include <functional>

class CellarData;

// What the cellar program offers its report designer: its translation, the data sets templates name
// (MainForm.Schede, MainForm.giornale, MainForm.intestazione) with their fields, calculated ones too,
// each by the caption the card list gives it, and a preview over that data.
class CellarDesignerHost : public DesignerHost
{
public:
    using Translate = std::function<QString(const QString&)>;
    using Preview = std::function<void(const Report&, const ReportDataSources&, QWidget*)>;

    CellarDesignerHost(CellarData& data, Translate translate, Preview preview);

    QString translate(const QString& text) const override { return m_translate(text); }
    QStringList dataSetNames() const override;
    QStringList fieldNames(const QString& dataSet) const override;
    QString fieldCaption(const QString& dataSet, const QString& field) const override;
    const ReportDataSources* sources() override { return &m_sources.sources(); }
    void preview(const Report& report, QWidget* parent) override;

private:
    DataSet* setNamed(const QString& name) const;

    CellarData& m_data;
    Translate m_translate;
    Preview m_preview;
    CellarReportSources m_sources;
};
