#pragma once

#include <QString>

// What a movement carries beside its journal row: why the bottles left (a reason's key), a free
// note (an unload's remark, a load's supplier invoice) and, for a reversal, the journal row it undoes.
struct MovementNote
{
    QString reason;
    QString note;
    qint64 reverses = 0;
};
