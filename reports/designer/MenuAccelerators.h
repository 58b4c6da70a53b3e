#pragma once

#include <QList>
#include <QString>

class QLabel;
class QAction;
class QMenuBar;
class QTabWidget;

// Translated menus and panels of the designer come with the letters their language file gives, which
// may meet in one menu or panel, and band names come with none. Every menu of the bar, every item of a
// menu (and of its submenus) ends with a letter of its own: a given letter that is still free stays,
// otherwise the first free letter of the caption is taken.
class MenuAccelerators
{
public:
    static void settle(QMenuBar* bar);
    // The same for the captions of a tab widget's tabs and the labels of each tab's page; letters in
    // reserved (lower case) stay with whatever holds them elsewhere in the window. A label that finds no
    // free letter keeps none.
    static void settle(QTabWidget* tabs, const QString& reserved);
    // A menu caption as the title of the window it opens: without its accelerator mark ("&&" stays a
    // plain "&") and without the trailing dots that say a window follows.
    static QString title(const QString& caption);
};
