#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QSettings;
class QWidget;

// Window placements of "form.ini" kept within reach: a stored size or position, however large or far
// (the file is plain text anyone may edit), is brought within the screens before it is used and
// before it is saved.
class WindowPlacement
{
public:
    // The rectangle within one of the screens (the one holding its top-left corner, else the one it
    // overlaps most, else the first): no larger than that screen, never smaller than minimum, and
    // wholly on it where it fits. Numbers are taken wide, as read from the file, so no sum overflows.
    static QRect clamp(qint64 left, qint64 top, qint64 width, qint64 height, const QList<QRect>& screens,
                       const QSize& minimum);
    // The same over the available areas of the screens attached now.
    static QRect clampToScreens(qint64 left, qint64 top, qint64 width, qint64 height, const QSize& minimum);
    static QRect clampToScreens(const QRect& rect, const QSize& minimum);

    // The placement file may be read and written: it is absent, or a plain file. A folder, pipe or
    // device under its name would block or fail the settings reader.
    static bool fileUsable(const QString& path);

    // Left, Top, Width, Height and State (Normal, Maximized, Minimized) of a window, in the settings'
    // current group; the size is the normal one and within the screens.
    static void save(const QWidget& window, QSettings& settings, const QSize& minimum);
    // Places the window as the settings' current group says, within the screens; false when the group
    // holds no placement.
    static bool restore(QWidget& window, QSettings& settings, const QSize& minimum);
};
