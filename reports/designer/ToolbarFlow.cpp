/*
 * Breaks toolbar widths into rows greedily; index 0 is never listed, and a row breaks only once it
 * already holds some width.
 */
#include "ToolbarFlow.h"

QList<int> ToolbarFlow::rowStarts(const QList<int>& widths, int available)
{
    QList<int> starts;
    int used = 0;
    for (int i = 0; i < widths.size(); ++i) {
        if (used > 0 && used + widths[i] > available) {
            starts.append(i);
            used = 0;
        }
        used += widths[i];
    }
    return starts;
}
