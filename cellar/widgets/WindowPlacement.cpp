/*
 * Brings window rectangles read from a settings file, or taken from a live window, within the
 * screens. All sums use 64-bit numbers. clamp() picks one screen, then shrinks and shifts the
 * rectangle onto it. clampToScreens() feeds it the available areas of the attached screens. save()
 * and restore() pass through it in both directions, and fileUsable() guards the file before
 * QSettings opens it.
 */
#include "WindowPlacement.h"

#include <QSettings>
#include <QWidget>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {
// With no screen to measure against, no window is made larger than any display there is.
constexpr qint64 kLargestWithoutScreen = 16384;

// Area shared by the rectangle and the screen; zero when they do not meet. Edges are summed in
// qint64, so x plus width cannot overflow int.
qint64 overlap(qint64 left, qint64 top, qint64 width, qint64 height, const QRect& screen)
{
    const qint64 w = std::min<qint64>(left + width, qint64(screen.x()) + screen.width()) -
                     std::max<qint64>(left, screen.x());
    const qint64 h = std::min<qint64>(top + height, qint64(screen.y()) + screen.height()) -
                     std::max<qint64>(top, screen.y());
    return w > 0 && h > 0 ? w * h : 0;
}

// Start coordinate that keeps [at, at + size) inside [start, start + length). For example, at 1900
// with size 400 on a 0..1920 screen gives 1520. A size that fills the length or more is pinned to
// start.
qint64 place(qint64 at, qint64 size, qint64 start, qint64 length)
{
    if (size >= length)
        return start;
    return std::clamp<qint64>(at, start, start + length - size);
}
} // namespace

QRect WindowPlacement::clamp(qint64 left, qint64 top, qint64 width, qint64 height,
                             const QList<QRect>& screens, const QSize& minimum)
{
    // At least 1×1, so the result is never an empty rectangle.
    const QSize least = minimum.expandedTo(QSize(1, 1));
    // With no screens the size is held between minimum and 16384 (or minimum when that is larger),
    // and the position within ±16384.
    if (screens.isEmpty()) {
        const qint64 w =
            std::clamp<qint64>(width, least.width(), std::max<qint64>(least.width(), kLargestWithoutScreen));
        const qint64 h = std::clamp<qint64>(height, least.height(),
                                            std::max<qint64>(least.height(), kLargestWithoutScreen));
        return QRect(int(std::clamp<qint64>(left, -kLargestWithoutScreen, kLargestWithoutScreen)),
                     int(std::clamp<qint64>(top, -kLargestWithoutScreen, kLargestWithoutScreen)), int(w),
                     int(h));
    }
    const QRect* screen = nullptr;
    // First, the screen holding the top-left corner.
    for (const QRect& s : screens)
        if (left >= s.x() && left < qint64(s.x()) + s.width() && top >= s.y() &&
            top < qint64(s.y()) + s.height()) {
            screen = &s;
            break;
        }
    // Otherwise, the screen covered most. A tie keeps the earlier screen, since only a larger
    // overlap replaces the best.
    if (!screen) {
        qint64 best = 0;
        for (const QRect& s : screens) {
            const qint64 o = overlap(left, top, std::max<qint64>(width, 1), std::max<qint64>(height, 1), s);
            if (o > best) {
                best = o;
                screen = &s;
            }
        }
    }
    // Nothing overlapped: the first screen is used.
    if (!screen)
        screen = &screens.first();
    // Cut to the screen, then raised to minimum, so minimum wins. A minimum wider than the screen
    // leaves the window overhanging, pinned to the screen's left edge by place().
    const qint64 w = std::max<qint64>(std::min<qint64>(width, screen->width()), least.width());
    const qint64 h = std::max<qint64>(std::min<qint64>(height, screen->height()), least.height());
    return QRect(int(place(left, w, screen->x(), screen->width())),
                 int(place(top, h, screen->y(), screen->height())), int(w), int(h));
}

QRect WindowPlacement::clampToScreens(qint64 left, qint64 top, qint64 width, qint64 height,
                                      const QSize& minimum)
{
    QList<QRect> areas;
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* s : screens)
        areas << s->availableGeometry();
    return clamp(left, top, width, height, areas, minimum);
}

QRect WindowPlacement::clampToScreens(const QRect& rect, const QSize& minimum)
{
    return clampToScreens(rect.x(), rect.y(), rect.width(), rect.height(), minimum);
}

bool WindowPlacement::fileUsable(const QString& path)
{
    struct stat st;
    // A failed stat counts as usable only when the path does not exist; any other error counts as
    // unusable. A path that exists must be a regular file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

void WindowPlacement::save(const QWidget& window, QSettings& settings, const QSize& minimum)
{
    // A maximized or minimized window stores its normal rectangle, so restoring gives back the
    // unmaximized size.
    const QRect rect = clampToScreens(
        window.isMaximized() || window.isMinimized() ? window.normalGeometry() : window.geometry(), minimum);
    settings.setValue(QStringLiteral("Left"), rect.x());
    settings.setValue(QStringLiteral("Top"), rect.y());
    settings.setValue(QStringLiteral("Width"), rect.width());
    settings.setValue(QStringLiteral("Height"), rect.height());
    settings.setValue(QStringLiteral("State"), window.isMaximized()   ? QStringLiteral("Maximized")
                                               : window.isMinimized() ? QStringLiteral("Minimized")
                                                                      : QStringLiteral("Normal"));
}

bool WindowPlacement::restore(QWidget& window, QSettings& settings, const QSize& minimum)
{
    // Width marks a stored placement. Missing Left, Top or Height keys read as 0 and are then
    // clamped.
    if (!settings.contains(QStringLiteral("Width")))
        return false;
    // Edited by hand or saved on another screen arrangement, it is brought within the screens.
    window.setGeometry(clampToScreens(settings.value(QStringLiteral("Left")).toLongLong(),
                                      settings.value(QStringLiteral("Top")).toLongLong(),
                                      settings.value(QStringLiteral("Width")).toLongLong(),
                                      settings.value(QStringLiteral("Height")).toLongLong(), minimum));
    // Only Maximized is restored; a window saved as Minimized reopens in its normal state.
    if (settings.value(QStringLiteral("State")).toString() == QLatin1String("Maximized"))
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
    return true;
}
