#pragma once

#include <QList>
#include <QString>
#include <functional>

class QAction;

// The captions of a menu bar in the current language. The key stays with each item, so that a change
// of language translates it again; the items of a menu without a letter of their own (the prints, named
// in the cellar) each take the first one still free there.
class MenuCaptions
{
public:
    // Returns the accelerator letters the menu bar's own items took, for others to keep clear of.
    static QString translate(const QList<QAction*>& menuBar,
                             const std::function<QString(const QString&)>& translate);
};
