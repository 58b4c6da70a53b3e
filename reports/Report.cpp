/*
 * Compares report values field by field and works out a page's size and printable area. It also
 * walks every object of a report, for visiting and for translating texts. Equality goes down from
 * the report to its pages, then bands, then objects through the list comparisons, so two reports
 * are equal only when every nested field matches.
 */
#include "Report.h"

bool ReportObject::operator==(const ReportObject& o) const
{
    return kind == o.kind && name == o.name && geometry == o.geometry && text == o.text &&
           fontFamily == o.fontFamily && fontSize == o.fontSize && bold == o.bold && italic == o.italic &&
           underline == o.underline && textColor == o.textColor && fillColor == o.fillColor &&
           frameSides == o.frameSides && frameWidth == o.frameWidth && frameColor == o.frameColor &&
           hAlign == o.hAlign && vAlign == o.vAlign && wordWrap == o.wordWrap && stretch == o.stretch &&
           displayFormat == o.displayFormat && shape == o.shape && picture == o.picture &&
           symbology == o.symbology && humanReadable == o.humanReadable;
}

bool ReportBand::operator==(const ReportBand& o) const
{
    return kind == o.kind && name == o.name && height == o.height && dataSet == o.dataSet &&
           condition == o.condition && printCondition == o.printCondition && objects == o.objects;
}

QSize ReportPage::size() const
{
    // Landscape swaps the two sides, so a 210 by 297 paper becomes 297 by 210; the margins then
    // apply to the turned page.
    return orientation == Orientation::Landscape ? paper.transposed() : paper;
}

QRect ReportPage::printableArea() const
{
    const QSize s = size();
    // The area starts at the left and top margins and loses both margins from each side, e.g.
    // width 2100 with left 100 and right 150 gives a rectangle at x 100 that is 1850 wide.
    return QRect(margins.left(), margins.top(), s.width() - margins.left() - margins.right(),
                 s.height() - margins.top() - margins.bottom());
}

bool ReportPage::operator==(const ReportPage& o) const
{
    return paper == o.paper && orientation == o.orientation && margins == o.margins && bands == o.bands &&
           labels == o.labels;
}

void Report::forEachObject(const std::function<void(ReportObject&)>& visit)
{
    // Visits objects in list order, pages outermost; visit gets a reference, so it can change an
    // object in place.
    for (ReportPage& page : pages)
        for (ReportBand& band : page.bands)
            for (ReportObject& object : band.objects)
                visit(object);
}

void Report::forEachObject(const std::function<void(const ReportObject&)>& visit) const
{
    for (const ReportPage& page : pages)
        for (const ReportBand& band : page.bands)
            for (const ReportObject& object : band.objects)
                visit(object);
}

void Report::translate(const std::function<QString(const QString&)>& translate)
{
    // The title goes through translate before any object text does.
    title = translate(title);
    forEachObject([&](ReportObject& object) { object.text = translate(object.text); });
}

bool Report::operator==(const Report& o) const
{
    return title == o.title && pages == o.pages;
}
