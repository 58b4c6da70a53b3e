#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>

// A page printed as a sheet of labels: the page's master data band prints once in each label, left to
// right and then down, starting at the page's top left margin. Sizes in tenths of a millimetre.
struct ReportLabels
{
    static constexpr int kMaxColumns = 50;
    static constexpr int kMaxRows = 100;

    int columns = 0; // 0: an ordinary page
    int rows = 0;
    QSize label;
    int horizontalGap = 0;
    int verticalGap = 0;
    // How many labels each row of data prints (for example the bottles of a card); empty: one.
    QString copies;

    bool isSheet() const { return columns > 0; }
    int perPage() const { return columns * rows; }
    // Whether the labels and their gaps fit inside area, a page's printable area.
    bool fitsIn(const QRect& area) const
    {
        return qint64(columns) * label.width() + qint64(columns - 1) * horizontalGap <= area.width() &&
               qint64(rows) * label.height() + qint64(rows - 1) * verticalGap <= area.height();
    }

    // A sheet sold ready cut: its paper, the margins to its first label and its labels.
    struct Sheet
    {
        const char* name;
        QSize paper;
        QMargins margins;
        int columns, rows;
        QSize label;
        int horizontalGap, verticalGap;
    };
    // Common A4 and Letter sheets.
    static const QVector<Sheet>& sheets()
    {
        static const QVector<Sheet> all = {
            {"A4 3 x 8, 70 x 37 mm", {2100, 2970}, {0, 5, 0, 5}, 3, 8, {700, 370}, 0, 0},
            {"A4 2 x 7, 99.1 x 38.1 mm", {2100, 2970}, {47, 152, 46, 151}, 2, 7, {991, 381}, 25, 0},
            {"A4 3 x 7, 63.5 x 38.1 mm", {2100, 2970}, {72, 152, 73, 151}, 3, 7, {635, 381}, 25, 0},
            {"Letter 3 x 10, 66.7 x 25.4 mm", {2159, 2794}, {47, 127, 47, 127}, 3, 10, {667, 254}, 32, 0},
            {"Letter 2 x 10, 101.6 x 25.4 mm", {2159, 2794}, {40, 127, 39, 127}, 2, 10, {1016, 254}, 48, 0},
        };
        return all;
    }

    bool operator==(const ReportLabels& o) const
    {
        return columns == o.columns && rows == o.rows && label == o.label &&
               horizontalGap == o.horizontalGap && verticalGap == o.verticalGap && copies == o.copies;
    }
    bool operator!=(const ReportLabels& o) const { return !(*this == o); }
};
