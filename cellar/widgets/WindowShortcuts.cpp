/*
 * Makes the window's text boxes give up chosen keys to the window's shortcuts. The constructor
 * installs this object as an event filter on each such child. It is the window's child, so it goes
 * with the window. A ShortcutOverride for a listed key is ignored, so the box does not claim it.
 */
#include "WindowShortcuts.h"

#include <QAbstractSpinBox>
#include <QChildEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

WindowShortcuts::WindowShortcuts(QWidget* window, const QList<QKeySequence>& keys)
    : QObject(window), m_window(window), m_keys(keys)
{
    // Only children present now are watched; boxes added later are not.
    for (QWidget* w : window->findChildren<QWidget*>())
        watch(w);
}

void WindowShortcuts::watch(QWidget* box)
{
    if (qobject_cast<QLineEdit*>(box) || qobject_cast<QAbstractSpinBox*>(box) || qobject_cast<QComboBox*>(box) ||
        qobject_cast<QTextEdit*>(box) || qobject_cast<QPlainTextEdit*>(box))
        box->installEventFilter(this);
}

bool WindowShortcuts::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QKeySequence pressed(key->keyCombination());
        for (const QKeySequence& k : m_keys) {
            // Only an exact match counts; a key that merely starts a listed sequence stays with
            // the box.
            if (k.matches(pressed) == QKeySequence::ExactMatch) {
                // Left unaccepted, the key goes to the window's shortcut rather than to the box.
                event->ignore();
                // Returning true keeps the box from seeing the override and accepting it.
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
