#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class Report;
class ReportDataSources;

// What the program that opens the designer offers it: the translation of every text the designer shows,
// the data sets a template may name with their fields (calculated ones too), and the data for a preview.
// The designer knows nothing else of the program.
class DesignerHost
{
public:
    virtual ~DesignerHost() = default;

    virtual QString translate(const QString& text) const { return text; }
    // Names as templates write them, such as "MainForm.Schede".
    virtual QStringList dataSetNames() const = 0;
    virtual QStringList fieldNames(const QString& dataSet) const = 0;
    // The words a user knows a field by, in the user's language; templates keep the stored name. The
    // stored name itself when the program has no other.
    virtual QString fieldCaption(const QString& dataSet, const QString& field) const
    {
        Q_UNUSED(dataSet)
        return field;
    }
    // The data sets, standing ready to be read, for checking expressions and for the preview; null when
    // the program has no data to offer.
    virtual const ReportDataSources* sources() = 0;
    // Prepares the report over the program's data and shows it in the engine's preview, modal to parent.
    virtual void preview(const Report& report, QWidget* parent) = 0;
};
