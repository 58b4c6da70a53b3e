#include "DataSetReportSource.h"

#include "DataSet.h"
#include "DisplayFormat.h"
#include "ReportError.h"

void DataSetReportSource::first()
{
    m_haveRow = false;
    // The set's own first() stores an edit and runs the filter again, as a walk always did.
    m_set.first();
    m_walking = m_set.isOpen() && m_set.pageSize() == 0;
    m_index = 0;
    m_count = m_walking ? m_set.recordCount() : 0;
    m_generation = m_set.readGeneration();
}

void DataSetReportSource::next()
{
    m_haveRow = false;
    if (m_walking)
        ++m_index;
    else
        m_set.next();
}

const Record& DataSetReportSource::row() const
{
    if (!m_haveRow) {
        // Rows read again under the walk would shift the positions: the print stops rather than skip
        // or repeat a card.
        if (m_walking && m_set.readGeneration() != m_generation)
            throw ReportError(QStringLiteral("The cards changed while the print was being prepared: "
                                             "print again."));
        m_row = m_walking && m_index < m_count ? m_set.rowAt(m_index) : m_set.current();
        m_haveRow = true;
    }
    return m_row;
}

bool DataSetReportSource::eof() const
{
    if (!m_set.isOpen())
        return true;
    if (m_walking)
        return m_index >= m_count;
    // While a card is being edited the report shows the values it holds at that moment.
    return !m_set.isEditing() && m_set.eof();
}

int DataSetReportSource::fieldIndex(const QString& name) const
{
    return m_set.fields().indexOf(name);
}

QVariant DataSetReportSource::value(int field) const
{
    if (eof() || field < 0 || field >= m_set.fields().count())
        return {};
    return reportValue(m_set.fields(), row(), field);
}

QVariant DataSetReportSource::reportValue(const FieldList& fields, const Record& row, int field)
{
    const QVariant v = row.value(field);
    if (v.isNull())
        return v;
    switch (fields.at(field).kind) {
    case FieldKind::DateTime: {
        const QDateTime dt = Record::parseDateTime(v.toString());
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    case FieldKind::YesNo:
        return v.toBool();
    case FieldKind::Text:
        return v.toString();
    default:
        return v.toDouble();
    }
}

bool DataSetReportSource::displayText(int field, QString* text) const
{
    return displayText(m_set.fields(), eof() ? nullptr : &row(), field, text);
}

bool DataSetReportSource::displayText(const FieldList& fields, const Record* row, int field, QString* text)
{
    if (field < 0 || field >= fields.count())
        return false;
    const FieldDef& def = fields.at(field);
    if (def.displayFormat.isEmpty() && def.kind != FieldKind::DateTime)
        return false;
    *text = row ? DisplayFormat::display(row->value(field), int(def.kind), def.displayFormat) : QString();
    return true;
}
