#pragma once

#include <QList>

// Toolbars laid out like words of a paragraph: as many on a row as its width holds, the rest on the
// rows below, so that none runs off a narrow window (a small screen, a large scale).
class ToolbarFlow
{
public:
    // The toolbars (indices into widths, in order) that begin a new row when rows are available pixels
    // wide; a toolbar wider than a row alone has a row of its own.
    static QList<int> rowStarts(const QList<int>& widths, int available);
};
