/*
 * Builds the date box: a line for typing and a button that drops down a menu holding a calendar.
 * parse() and format() turn text into a date and back, and every read of the line goes through
 * parse(). m_last holds the last date taken, so dateChanged fires only on a real change.
 * commitText() runs when typing ends, and pick() runs when the calendar chooses a day; both end in
 * the same signal.
 */
#include "DateBox.h"

#include "DisplayFormat.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QToolButton>
#include <QWidgetAction>

DateBox::DateBox(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)), m_popup(new QMenu(this)),
      m_calendar(new QCalendarWidget(m_popup))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_edit->setObjectName(QStringLiteral("dateText"));
    m_edit->setClearButtonEnabled(false);
    m_button->setObjectName(QStringLiteral("dateCalendar"));
    m_button->setText(QStringLiteral("…"));
    // Tab focus only: clicking the button does not take the focus from the typing line.
    m_button->setFocusPolicy(Qt::TabFocus);
    setCalendarHint(QStringLiteral("Calendar"));
    // Labels name the box as their buddy; the focus belongs to the typing line.
    setFocusProxy(m_edit);
    // Copying the line's focus policy makes the box itself take the focus, which the proxy then
    // hands to the line.
    setFocusPolicy(m_edit->focusPolicy());

    auto* action = new QWidgetAction(m_popup);
    action->setDefaultWidget(m_calendar);
    m_popup->addAction(action);
    m_calendar->setGridVisible(true);

    // editingFinished comes on Return and on losing the focus.
    connect(m_edit, &QLineEdit::editingFinished, this, &DateBox::commitText);
    connect(m_button, &QToolButton::clicked, this, &DateBox::showCalendar);
    // A double-click or Enter (activated) and a single click both end in pick().
    connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
    connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
}

DateBox::~DateBox() = default;

// ISO is tried first, so 2026-03-31 is never read in a locale's order.
QDate DateBox::parse(const QString& text, const QLocale& locale, bool* ok)
{
    const QString t = text.trimmed();
    // Sets *ok only when a pointer is given, and returns a null date on failure so a refused text
    // never yields a date.
    auto result = [ok](const QDate& d, bool good) {
        if (ok)
            *ok = good;
        return good ? d : QDate();
    };
    if (t.isEmpty())
        return result(QDate(), true);

    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = iso.match(t);
    if (m.hasMatch()) {
        // An impossible day or month, as in 2026-02-30, makes an invalid QDate, so ok is false.
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        return result(d, d.isValid());
    }

    // The program's display format is tried before the locale's own short form.
    for (const QString& f :
         {DisplayFormat::shortDateFormat(locale), locale.dateFormat(QLocale::ShortFormat)}) {
        QDate d = locale.toDate(t, f);
        if (d.isValid()) {
            // Two year digits mean this century's years, as people write them.
            if (!f.contains(QLatin1String("yyyy")) && d.year() < 2000)
                d = d.addYears(100);
            return result(d, true);
        }
    }

    // Numbers with any of the usual separators, taken in the order the locale writes them.
    static const QRegularExpression parts(QStringLiteral("^(\\d{1,4})[./-](\\d{1,2})[./-](\\d{1,4})$"));
    const QRegularExpressionMatch p = parts.match(t);
    if (p.hasMatch()) {
        const QString f = locale.dateFormat(QLocale::ShortFormat);
        // The position of the first 'd', 'M' and 'y' in the locale's short form gives the field
        // order: year first, month before day, or day first.
        const int di = f.indexOf(QLatin1Char('d')), mi = f.indexOf(QLatin1Char('M')),
                  yi = f.indexOf(QLatin1Char('y'));
        int day, month, year;
        if (yi < mi && yi < di) {
            year = p.captured(1).toInt();
            month = p.captured(2).toInt();
            day = p.captured(3).toInt();
        } else if (mi < di) {
            month = p.captured(1).toInt();
            day = p.captured(2).toInt();
            year = p.captured(3).toInt();
        } else {
            day = p.captured(1).toInt();
            month = p.captured(2).toInt();
            year = p.captured(3).toInt();
        }
        const int yearDigits = (yi < mi && yi < di) ? p.captured(1).size() : p.captured(3).size();
        // For example, "31-3-26" under a day-first locale (when the earlier forms refuse it) gives
        // day 31, month 3 and year 26, which becomes 2026; a three- or four-digit year stays as
        // typed.
        if (yearDigits <= 2)
            year += 2000;
        const QDate d(year, month, day);
        return result(d, d.isValid());
    }
    return result(QDate(), false);
}

QString DateBox::format(const QDate& date, const QLocale& locale)
{
    // An invalid date gives an empty text, matching parse(), which reads an empty text as a null
    // date.
    return date.isValid() ? locale.toString(date, DisplayFormat::shortDateFormat(locale)) : QString();
}

QDate DateBox::date() const
{
    bool ok = false;
    const QDate d = parse(m_edit->text(), locale(), &ok);
    // A refused text reads as null, the same as an empty line; hasAcceptableInput() tells the two
    // apart.
    return ok ? d : QDate();
}

void DateBox::setDate(const QDate& date)
{
    const QDate d = date.isValid() ? date : QDate();
    m_edit->setText(format(d, locale()));
    // m_last is updated without a signal, so a date set by the program is not reported as a
    // change.
    m_last = d;
}

bool DateBox::isEmpty() const
{
    return m_edit->text().trimmed().isEmpty();
}

bool DateBox::hasAcceptableInput() const
{
    bool ok = false;
    parse(m_edit->text(), locale(), &ok);
    return ok;
}

void DateBox::setReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
    // Disabling the button keeps the calendar shut; showCalendar() checks read-only as well.
    m_button->setEnabled(!readOnly);
}

bool DateBox::isReadOnly() const
{
    return m_edit->isReadOnly();
}

void DateBox::setCalendarHint(const QString& hint)
{
    m_button->setToolTip(hint);
    m_button->setAccessibleName(hint);
}

void DateBox::commitText()
{
    bool ok = false;
    const QDate d = parse(m_edit->text(), locale(), &ok);
    // A refused text stays as typed, and m_last and the signal are left alone.
    if (!ok)
        return;
    // Typed forms are shown back in the one form the program uses.
    m_edit->setText(format(d, locale()));
    // Retyping the same date in another form only reformats the line and emits nothing.
    if (d != m_last) {
        m_last = d;
        Q_EMIT dateChanged(d);
    }
}

void DateBox::showCalendar()
{
    if (isReadOnly())
        return;
    const QDate d = date();
    // The calendar opens on the box's date, or on today when the box holds none.
    m_calendar->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    m_popup->popup(mapToGlobal(QPoint(0, height())));
    m_calendar->setFocus();
}

void DateBox::pick(const QDate& date)
{
    m_popup->hide();
    // Compared before setDate(), because setDate() overwrites m_last.
    const bool changed = date != m_last;
    setDate(date);
    m_edit->setFocus();
    if (changed)
        Q_EMIT dateChanged(date);
}
