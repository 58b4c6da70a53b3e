#pragma once

#include "BarcodeSymbol.h"
#include "ReportObject.h"

#include <QHash>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// One printed object: which template object it comes from, where it stands on the page (tenths of a
// millimetre) and, for texts, the words to print.
struct PreparedItem
{
    int object = 0; // index into PreparedReport::objects
    QRect rect;
    QString text;
};

// A barcode that could not be made from its value: it prints as a placeholder, and the preview says why.
struct BarcodeProblem
{
    int page = 0; // counting from 1
    QString object;
    QString value;
    BarcodeSymbol::Problem problem = BarcodeSymbol::Problem::None;
};

struct PreparedPage
{
    QSize size; // tenths of a millimetre
    QVector<PreparedItem> items;
};

// The report laid out on its pages: what every output (preview, printer, PDF, text, RTF) draws.
class PreparedReport
{
public:
    QString title;
    QVector<ReportObject> objects; // the template's objects, page by page, band by band
    QVector<PreparedPage> pages;
    QVector<BarcodeProblem> problems;

    const ReportObject& object(const PreparedItem& item) const { return objects.at(item.object); }
    // The decoded picture of a picture object; null when it holds no readable image.
    QImage picture(int object) const;

private:
    mutable QHash<int, QImage> m_pictures;
};
