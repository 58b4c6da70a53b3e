/*
 * Gives widget captions keyboard marks. assign reads the caption of each label, button or group
 * box and first reserves the letters already marked. It then gives each unmarked caption the first
 * letter not yet taken, through mark. plain and title turn a marked caption back into text for
 * screen readers and window titles.
 */
#include "AutoAccelerators.h"

#include "../../common/AcceleratorMark.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>

namespace {
// Other widgets have no caption here, so they get no mark and are left as they are.
QString captionOf(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(w))
        return box->title();
    return {};
}

void setCaptionOf(QWidget* w, const QString& text)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        button->setText(text);
    else if (auto* box = qobject_cast<QGroupBox*>(w))
        box->setTitle(text);
}

// The letter after a single '&', lower case; null when the caption has no mark.
QChar markedLetter(const QString& caption)
{
    const int at = acceleratorAt(caption);
    return at < 0 ? QChar() : caption[at].toLower();
}
} // namespace

QString AutoAccelerators::mark(const QString& caption, QString& taken)
{
    const QChar already = markedLetter(caption);
    // A caption with its own mark keeps it, and its letter is reserved.
    if (!already.isNull()) {
        taken += already;
        return caption;
    }
    // A literal '&' in a translation must stay a character, not become a mark.
    QString text = caption;
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    // For example, "Save & Close" with "s" taken becomes "Save && Close"; 'S' is skipped and 'a'
    // is free, giving "S&ave && Close", and taken gains "a".
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&')) {
            // Steps over the escaped pair, so neither its '&' nor the one after it is picked.
            ++i;
            continue;
        }
        if (!c.isLetterOrNumber() || taken.contains(c.toLower()))
            continue;
        taken += c.toLower();
        return text.left(i) + QLatin1Char('&') + text.mid(i);
    }
    // When every letter is taken, the caption comes back with no mark and its '&' still doubled.
    return text;
}

QString AutoAccelerators::plain(const QString& caption)
{
    QString out;
    for (int i = 0; i < caption.size(); ++i) {
        // The '&' before a character is dropped and the character kept, so "&&" gives one '&' and
        // "S&ave" gives "Save"; a lone '&' at the end stays.
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        out += caption[i];
    }
    return out.trimmed();
}

QString AutoAccelerators::title(const QString& caption)
{
    QString text = plain(caption);
    // Both three dots and the single ellipsis character are removed, so "Open..." gives "Open".
    while (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x2026)))
        text.chop(1);
    return text.trimmed();
}

void AutoAccelerators::assign(const QList<QWidget*>& widgets)
{
    QString taken;
    // First pass: marks already in any caption are reserved before new ones are given, so an
    // earlier widget cannot take a later widget's letter.
    for (QWidget* w : widgets)
        taken += markedLetter(captionOf(w));
    for (QWidget* w : widgets) {
        const QString caption = captionOf(w);
        if (markedLetter(caption).isNull())
            setCaptionOf(w, mark(caption, taken));
    }
}
