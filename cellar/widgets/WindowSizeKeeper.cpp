/*
 * Keeps a window's size, but not its position, in one section of an INI file. It filters the
 * window's own events: a Show sent by the program restores the stored size, and a Hide saves it.
 * keep() makes one that the window owns. On restore the size is fitted to the available screen
 * area together with an assumed frame, and the window is moved so that frame lies on the screen.
 */
#include "WindowSizeKeeper.h"

#include "WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {
// What a title bar and frame take beyond the window's own size.
const QSize kFrame(16, 48);
} // namespace

WindowSizeKeeper::WindowSizeKeeper(QWidget* window, const QString& iniFile, const QString& section)
    : QObject(window), m_window(window), m_file(iniFile), m_section(section)
{
    window->installEventFilter(this);
}

void WindowSizeKeeper::keep(QWidget* window, const QString& iniFile, const QString& section)
{
    // The window is the QObject parent, so the keeper is deleted with it.
    new WindowSizeKeeper(window, iniFile, section);
}

bool WindowSizeKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // Spontaneous Show and Hide events, which come from the window system, are ignored.
        if (event->type() == QEvent::Show && !event->spontaneous())
            restore();
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            save();
    }
    return QObject::eventFilter(watched, event);
}

void WindowSizeKeeper::restore()
{
    QSize size = m_window->size();
    // A folder or pipe under the name would block the settings reader: the designed size stays.
    if (WindowPlacement::fileUsable(m_file)) {
        QSettings settings(m_file, QSettings::IniFormat);
        settings.beginGroup(m_section);
        // Missing keys read as -1 and fail the check below, so the designed size stays.
        const QSize kept(settings.value(QStringLiteral("Width"), -1).toInt(),
                         settings.value(QStringLiteral("Height"), -1).toInt());
        if (kept.width() > 0 && kept.height() > 0)
            size = kept;
    }
    const QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        // With no screen at all, only the window's minimum size is kept.
        m_window->resize(size.expandedTo(m_window->minimumSize()));
        return;
    }
    const QRect available = screen->availableGeometry();
    // For example, with an available area of 1280×800 a stored 1400×900 becomes 1264×752, so the
    // window plus its frame fits.
    size = size.boundedTo(available.size() - kFrame).expandedTo(m_window->minimumSize());
    m_window->resize(size);
    // Wholly on the screen, title bar included.
    QRect frame(m_window->pos(), size + kFrame);
    if (!available.contains(frame)) {
        // qMax keeps the frame at the left (or top) edge when it is larger than the area.
        frame.moveLeft(qBound(available.left(), frame.left(),
                              qMax(available.left(), available.right() - frame.width())));
        frame.moveTop(
            qBound(available.top(), frame.top(), qMax(available.top(), available.bottom() - frame.height())));
        m_window->move(frame.topLeft());
    }
}

void WindowSizeKeeper::save() const
{
    if (!WindowPlacement::fileUsable(m_file))
        return;
    QSettings settings(m_file, QSettings::IniFormat);
    settings.beginGroup(m_section);
    // A maximized window saves its normal size, not the screen-filling one.
    const QSize size = m_window->isMaximized() ? m_window->normalGeometry().size() : m_window->size();
    settings.setValue(QStringLiteral("Width"), size.width());
    settings.setValue(QStringLiteral("Height"), size.height());
}
