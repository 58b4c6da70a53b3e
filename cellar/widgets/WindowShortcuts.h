#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QWidget;

// Keeps a window's own shortcuts working wherever the focus stands in it. A text box takes some keys
// for itself before the window sees them (on X11 Ctrl+E moves to the end of the line), so a shortcut
// such as "edit this card" would do nothing while the cursor is in a box. The boxes of the window let
// the given keys through to the window's shortcuts.
class WindowShortcuts : public QObject
{
    Q_OBJECT
public:
    // Watches every text box, list box and number box window holds when it is made.
    WindowShortcuts(QWidget* window, const QList<QKeySequence>& keys);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QWidget* box);

    QWidget* m_window;
    QList<QKeySequence> m_keys;
};
