/*
 * Gives the captions of a tab widget, its labels, or a menu bar distinct accelerator letters.
 * settled keeps a caption's own marked letter while it is free, else moves the mark to the first
 * free letter or digit, and records each letter taken, in lower case, in a string the caller
 * shares across captions. Tabs share one set starting from reserved; each page's labels start from
 * the letters the tabs took, so they avoid the tabs and reserved letters but may repeat another
 * page's labels. In a menu bar each level of actions has its own set, and submenus are settled
 * after their parent level.
 */
#include "MenuAccelerators.h"

#include "../../common/AcceleratorMark.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace {

// caption with a letter not in taken: its own when still free, else the first free one, else none.
QString settled(QString text, QString& taken)
{
    // A key the language file lacks stays as written, so it can be found.
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        return text;
    // at is the index of the marked letter, with the mark just before it, since the mark at at - 1
    // is what gets removed when the letter is taken.
    const int at = acceleratorAt(text);
    if (at >= 0 && !taken.contains(text[at].toLower())) {
        taken += text[at].toLower();
        return text;
    }
    if (at >= 0)
        text.remove(at - 1, 1);
    for (int i = 0; i < text.size(); ++i) {
        // '&&' stands for a plain '&'.
        if (text[i] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        if (text[i].isLetterOrNumber() && !taken.contains(text[i].toLower())) {
            taken += text[i].toLower();
            text.insert(i, QLatin1Char('&'));
            break;
        }
    }
    return text;
}

} // namespace

void MenuAccelerators::settle(QTabWidget* tabs, const QString& reserved)
{
    QString taken = reserved;
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabText(i, settled(tabs->tabText(i), taken));
    for (int i = 0; i < tabs->count(); ++i) {
        QString page = taken;
        // Only labels with a buddy and an '&' take part; others have no letter to settle.
        for (QLabel* label : tabs->widget(i)->findChildren<QLabel*>())
            if (label->buddy() && label->text().contains(QLatin1Char('&')))
                label->setText(settled(label->text(), page));
    }
}

namespace {

void settleActions(const QList<QAction*>& items)
{
    QString taken;
    for (QAction* a : items) {
        // Separators and actions without text take no letter.
        if (a->isSeparator() || a->text().isEmpty())
            continue;
        const QString text = settled(a->text(), taken);
        if (text != a->text())
            a->setText(text);
    }
    for (QAction* a : items)
        if (a->menu())
            settleActions(a->menu()->actions());
}

} // namespace

void MenuAccelerators::settle(QMenuBar* bar)
{
    settleActions(bar->actions());
}

QString MenuAccelerators::title(const QString& caption)
{
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        // An '&' followed by a character is dropped and the character kept, so "&&" gives one '&';
        // a lone trailing '&' is dropped. "&Open..." becomes "Open".
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        else if (caption[i] == QLatin1Char('&'))
            continue;
        text += caption[i];
    }
    text = text.trimmed();
    // Both three dots and the single ellipsis character are chopped until none is left, then
    // spaces trimmed again, so "Save As …" gives "Save As".
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x2026)))
        text.chop(1);
    return text.trimmed();
}
