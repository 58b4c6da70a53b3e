#pragma once

#include <QList>
#include <QString>

class QWidget;

// Translated captions come without accelerator marks. This gives each label, button and frame of a
// window one, as the old toolkit did by itself: the first letter of the caption not yet taken in the
// window. Captions that already carry a mark keep it.
class AutoAccelerators
{
public:
    // Marks the captions of the widgets in the given order.
    static void assign(const QList<QWidget*>& widgets);
    // The caption with a mark on its first letter not in taken (lower case); adds the letter to taken.
    static QString mark(const QString& caption, QString& taken);
    // The caption as a screen reader should say it, without the mark.
    static QString plain(const QString& caption);
    // A menu item's or button's caption as the title of the window it opens: plain, and without the
    // trailing dots that say a window follows.
    static QString title(const QString& caption);
};
