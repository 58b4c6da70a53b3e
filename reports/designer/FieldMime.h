#pragma once

#include <QString>

class QMimeData;

// A data field dragged from the field list: its data set, its name and the expression that prints it.
struct FieldMime
{
    QString dataSet;
    QString field;

    static const char* mimeType();
    // The expression as templates write it, such as [MainForm.Schede."Descrizione"].
    QString expression() const;
    // The caller owns the result.
    QMimeData* toMimeData() const;
    // False when data holds no field.
    static bool fromMimeData(const QMimeData* data, FieldMime* field);
};
