/*
 * Gives the designer's tests a host with one data set, MainForm.Schede, backed by an in-memory
 * table of three fields and one row. Its field names are fixed, and its captions come from a hash
 * the test fills. Each preview request appends the report to previewed instead of showing
 * anything.
 */
#pragma once

#include <DesignerHost.h>
#include <MemoryDataSet.h>
#include <Report.h>
#include <ReportDataSources.h>

#include <QHash>

// A program with one data set of wines, for the designer's tests; counts the previews asked for.
class TestHost : public DesignerHost
{
public:
    TestHost() : m_wines({QStringLiteral("Descrizione"), QStringLiteral("Annata"), QStringLiteral("Valore")})
    {
        m_wines.addRow({QStringLiteral("Barolo"), 2016, 120.0});
        // Registered by address; m_wines is declared before m_sources, so it is built first and
        // destroyed last, outliving the sources.
        m_sources.add(QStringLiteral("MainForm.Schede"), &m_wines);
    }

    QString translate(const QString& text) const override { return text; }
    QStringList dataSetNames() const override { return {QStringLiteral("MainForm.Schede")}; }
    QStringList fieldNames(const QString&) const override
    {
        return {QStringLiteral("Descrizione"), QStringLiteral("Annata"), QStringLiteral("Valore")};
    }
    QString fieldCaption(const QString&, const QString& field) const override
    {
        // A field missing from captions shows its own name: with an empty hash, Annata gives
        // Annata.
        return captions.value(field, field);
    }
    const ReportDataSources* sources() override { return &m_sources; }
    void preview(const Report& report, QWidget*) override { previewed.append(report); }

    QList<Report> previewed;
    QHash<QString, QString> captions; // by field name; none: the name

private:
    MemoryDataSet m_wines;
    ReportDataSources m_sources;
};
