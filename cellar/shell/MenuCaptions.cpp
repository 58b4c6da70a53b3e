/*
 * Translates every item of a menu bar and of its menus from a key kept in the action's
 * "captionKey" property. The property is set from the text on the first call, so later calls
 * translate from the key and not from an already translated text. Within each menu, the letters of
 * captions that carry their own '&' are gathered first, and the unmarked items then get a free
 * letter. The bar's own letters come back in lower case.
 */
#include "MenuCaptions.h"

#include "AutoAccelerators.h"

#include <QAction>
#include <QMenu>

QString MenuCaptions::translate(const QList<QAction*>& menuBar,
                                const std::function<QString(const QString&)>& translate)
{
    const auto caption = [&translate](QAction* action) {
        if (!action->property("captionKey").isValid())
            action->setProperty("captionKey", action->text());
        action->setText(translate(action->property("captionKey").toString()));
    };
    for (QAction* action : menuBar) {
        caption(action);
        if (QMenu* sub = action->menu()) {
            const QList<QAction*> items = sub->actions();
            for (QAction* item : items)
                if (!item->isSeparator())
                    caption(item);
            // The prints are named in the cellar, without letters: each takes the first one still free.
            QString taken;
            // This pass only records the letters already taken; the returned text is dropped.
            for (QAction* item : items)
                if (!item->isSeparator() && item->text().contains(QLatin1Char('&')))
                    AutoAccelerators::mark(item->text(), taken);
            for (QAction* item : items)
                if (!item->isSeparator() && !item->text().contains(QLatin1Char('&')))
                    item->setText(AutoAccelerators::mark(item->text(), taken));
        }
    }
    QString taken;
    for (QAction* action : menuBar) {
        const QString text = action->text();
        const int at = text.indexOf(QLatin1Char('&'));
        // A trailing '&' with nothing after it marks no letter.
        if (at >= 0 && at + 1 < text.size())
            taken += text[at + 1].toLower();
    }
    return taken;
}
