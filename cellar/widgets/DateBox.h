#pragma once

#include <QDate>
#include <QLocale>
#include <QWidget>

class QLineEdit;
class QToolButton;
class QCalendarWidget;
class QMenu;

// A date that may be empty: a line for typing (the locale's short form or ISO, 2026-03-31) and a
// button that drops down a calendar. An empty line is a null date. A typed text that is no date is
// kept as typed, so nothing the user wrote is lost, and hasAcceptableInput() says so.
class DateBox : public QWidget
{
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    ~DateBox() override;

    // Null when the box is empty or holds no valid date.
    QDate date() const;
    void setDate(const QDate& date);
    void clear() { setDate(QDate()); }
    bool isEmpty() const;
    // True when the line is empty or holds a valid date.
    bool hasAcceptableInput() const;

    // Read-only boxes show their date but take neither typing nor the calendar.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;

    // Tooltip and accessible name of the calendar button (the owner translates it).
    void setCalendarHint(const QString& hint);

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* calendarButton() const { return m_button; }
    QCalendarWidget* calendar() const { return m_calendar; }

    // Parses a typed date: ISO (yyyy-MM-dd), the locale's short form with two or four year digits,
    // or day, month and year separated by '/', '.' or '-' in the locale's order. An empty text is a
    // valid null date; *ok is false for anything else that is no date.
    static QDate parse(const QString& text, const QLocale& locale, bool* ok);
    static QString format(const QDate& date, const QLocale& locale);

Q_SIGNALS:
    // The box took another date (typed and left, or picked from the calendar); null when emptied.
    void dateChanged(const QDate& date);

private:
    void commitText();
    void showCalendar();
    void pick(const QDate& date);

    QLineEdit* m_edit;
    QToolButton* m_button;
    QMenu* m_popup;
    QCalendarWidget* m_calendar;
    QDate m_last;
};
