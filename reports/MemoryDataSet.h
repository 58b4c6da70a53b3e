#pragma once

#include "ReportDataSet.h"

#include <QStringList>
#include <QVariantList>
#include <QVector>

// Rows held in memory: for tests, samples and programs that gather their rows themselves.
class MemoryDataSet : public ReportDataSet
{
public:
    explicit MemoryDataSet(const QStringList& fields) : m_fields(fields) {}

    void addRow(const QVariantList& values) { m_rows.append(values); }
    int rowCount() const { return m_rows.size(); }
    // Stands on row i (for bands that read the current row without walking the set).
    void setCurrent(int i) { m_cur = i; }

    void first() override { m_cur = 0; }
    void next() override { ++m_cur; }
    bool eof() const override { return m_cur >= m_rows.size(); }
    int fieldIndex(const QString& name) const override;
    QVariant value(int field) const override;

private:
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    int m_cur = 0;
};
