#pragma once

#include <QString>

class QPrinter;
class QWidget;

// The system dialogs the preview opens; tests answer them.
class PreviewSeams
{
public:
    virtual ~PreviewSeams() = default;
    // The system print dialog; true when the user chose to print.
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent);
    // The save dialog for an export; empty when cancelled. filter lists the formats, selectedFilter
    // receives the one chosen.
    virtual QString exportFileName(QWidget* parent, const QString& title, const QString& filter,
                                   QString* selectedFilter);
    virtual void showError(QWidget* parent, const QString& title, const QString& message);

    static PreviewSeams& system();
};
