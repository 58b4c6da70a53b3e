#pragma once

// Test support: what a keyboard-only user meets in a window. Header only, for the tests of the cellar
// program, the importer and the designer alike.

#include "AcceleratorMark.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QSlider>
#include <QStringList>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QWidget>

namespace KeyboardWalk {

inline bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QSlider*>(w);
}

// The letter after a single '&', lower case; a null QChar when the caption has none.
inline QChar mnemonic(const QString& caption)
{
    const int at = acceleratorAt(caption);
    return at < 0 ? QChar() : caption[at].toLower();
}

inline QString plain(QString caption)
{
    caption.replace(QLatin1String("&&"), QLatin1String("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption.trimmed();
}

inline QString nameOf(const QWidget* w)
{
    const auto* label = qobject_cast<const QLabel*>(w);
    return QStringLiteral("%1 (%2)").arg(label ? QLatin1Char('"') + label->text() + QLatin1Char('"') : w->objectName(),
                                         QString::fromLatin1(w->metaObject()->className()));
}

// Inner parts of a control (the text box of a list box, the buttons of a date box) are the control's.
inline bool insideControl(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        // The title buttons of a docked panel are the mouse's; the keyboard moves panels otherwise.
        if (isControl(p) || qobject_cast<const QToolBar*>(p) || qobject_cast<const QMenuBar*>(p) ||
            w->objectName().startsWith(QLatin1String("qt_dockwidget_")))
            return true;
    return false;
}

// The widget the focus lands on when w takes it.
inline const QWidget* focusTarget(const QWidget* w)
{
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

// Problems a keyboard-only user meets in window as it shows now: a visible, enabled control that Tab
// never reaches, or that keeps Tab for itself; a control nobody names (no accessible name, no label
// whose buddy it is, no caption of its own); a radio button without an accelerator; two captions of
// the window with the same accelerator. Empty when there is none.
inline QStringList check(QWidget* window)
{
    QStringList problems;
    // What Tab goes through: the focus chain, as QWidget::focusNextPrevChild follows it.
    QSet<const QWidget*> reached;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            reached.insert(w);
    }
    QHash<const QWidget*, QString> labelled;
    QHash<QChar, QString> accelerators;
    auto claim = [&](const QString& caption, const QString& who) {
        const QChar c = mnemonic(caption);
        if (c.isNull())
            return;
        if (accelerators.contains(c))
            problems << QStringLiteral("accelerator '%1' of %2 is also %3").arg(c).arg(who, accelerators.value(c));
        else
            accelerators.insert(c, who);
    };
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(window) || !l->buddy())
            continue;
        labelled.insert(focusTarget(l->buddy()), plain(l->text()));
        labelled.insert(l->buddy(), plain(l->text()));
        claim(l->text(), nameOf(l));
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>())
        if (g->isVisibleTo(window) && g->isCheckable())
            claim(g->title(), nameOf(g));
    for (QTabWidget* t : window->findChildren<QTabWidget*>())
        if (t->isVisibleTo(window))
            for (int i = 0; i < t->count(); ++i)
                claim(t->tabText(i), nameOf(t));
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!isControl(w) || !w->isVisibleTo(window) || !w->isEnabled() || insideControl(w, window))
            continue;
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        if (button) {
            claim(button->text(), nameOf(w));
            if (qobject_cast<const QRadioButton*>(w) && mnemonic(button->text()).isNull())
                problems << QStringLiteral("%1 has no accelerator").arg(nameOf(w));
        }
        if (!reached.contains(focusTarget(w)) && !reached.contains(w))
            problems << QStringLiteral("%1 is not reached by Tab").arg(nameOf(w));
        const auto* text = qobject_cast<const QTextEdit*>(w);
        const auto* plainText = qobject_cast<const QPlainTextEdit*>(w);
        if ((text && !text->tabChangesFocus() && !text->isReadOnly()) ||
            (plainText && !plainText->tabChangesFocus() && !plainText->isReadOnly()))
            problems << QStringLiteral("%1 keeps Tab").arg(nameOf(w));
        const bool named = !w->accessibleName().trimmed().isEmpty() ||
                           (button && !plain(button->text()).isEmpty()) || labelled.contains(w) ||
                           labelled.contains(focusTarget(w));
        if (!named)
            problems << QStringLiteral("%1 has no name").arg(nameOf(w));
    }
    return problems;
}

// A menu bar or menu: every visible item with a caption has an accelerator, and no two share one.
inline QStringList checkMenu(const QList<QAction*>& actions, const QString& where)
{
    QStringList problems;
    QHash<QChar, QString> taken;
    for (const QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible() || a->text().isEmpty())
            continue;
        const QChar c = mnemonic(a->text());
        if (c.isNull()) {
            problems << QStringLiteral("%1: \"%2\" has no accelerator").arg(where, a->text());
            continue;
        }
        if (taken.contains(c))
            problems << QStringLiteral("%1: \"%2\" and \"%3\" share '%4'").arg(where, a->text(), taken.value(c)).arg(c);
        else
            taken.insert(c, a->text());
    }
    return problems;
}

// The menu bar and each of its menus, to the last submenu.
inline QStringList checkMenus(const QMenuBar* bar)
{
    QStringList problems = checkMenu(bar->actions(), QStringLiteral("menu bar"));
    QList<const QMenu*> menus;
    for (const QAction* a : bar->actions())
        if (a->menu())
            menus << a->menu();
    while (!menus.isEmpty()) {
        const QMenu* m = menus.takeFirst();
        problems << checkMenu(m->actions(), plain(m->title()));
        for (const QAction* a : m->actions())
            if (a->menu())
                menus << a->menu();
    }
    return problems;
}

} // namespace KeyboardWalk
