/*
 * A line edit that keeps its number in m_value, rounded to cents, and shows it two ways: the
 * display format while unfocused, and the plain full number while focused. Focus-in sets m_editing
 * and shows editText(). Focus-out parses the typed text back into m_value and shows the formatted
 * text again. While editing, value() reads the live text, so it never waits for focus-out. The
 * validator is rebuilt on each locale change.
 */
#include "TCurrencyEdit.h"

#include "MoneyRounding.h"

#include <QFocusEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

TCurrencyEdit::TCurrencyEdit(QWidget* parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new QRegularExpressionValidator(this));
    updateValidator();
    setText(formatted(m_value, m_format, locale()));
}

void TCurrencyEdit::updateValidator()
{
    // A point is always accepted beside the locale's separator, so with a comma locale the class
    // becomes [,\.].
    QString separators = QRegularExpression::escape(locale().decimalPoint());
    if (locale().decimalPoint() != QLatin1String("."))
        separators += QStringLiteral("\\.");
    auto* v = static_cast<QRegularExpressionValidator*>(const_cast<QValidator*>(validator()));
    v->setRegularExpression(QRegularExpression(QStringLiteral("-?[0-9]*([%1][0-9]*)?").arg(separators)));
}

void TCurrencyEdit::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LocaleChange) {
        updateValidator();
        setText(m_editing ? editText() : formatted(m_value, m_format, locale()));
    }
}

double TCurrencyEdit::parse(const QString& text, const QLocale& locale)
{
    QString t = text.trimmed();
    // Both separators end up as a point, read in the C locale: "3,5" in a comma locale becomes
    // 3.5. A lone minus or point, or any text that fails to parse, reads as zero.
    t.replace(locale.decimalPoint(), QStringLiteral("."));
    if (t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("."))
        return 0;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    return ok ? roundToCents(v) : 0;
}

QString TCurrencyEdit::formatted(double value, const QString& format, const QLocale& locale)
{
    if (value == 0.0)
        return QString();
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // Any format not starting "0.00" shows whole numbers: 2.5 under "0;;#" shows "3" and -2.5
    // shows "-3", while m_value keeps 2.5.
    const int decimals = format.startsWith(QLatin1String("0.00")) ? 2 : 0;
    const double scale = decimals == 2 ? 100.0 : 1.0;
    double shown = value * scale;
    shown = (shown < 0 ? -std::floor(-shown + 0.5) : std::floor(shown + 0.5)) / scale;
    // -0.4 with no decimals rounds to -0.0; comparing it equal to zero turns it into 0 so that
    // "-0" is never shown.
    return plain.toString(shown == 0.0 ? 0.0 : shown, 'f', decimals);
}

double TCurrencyEdit::value() const
{
    return m_editing ? parse(text(), locale()) : m_value;
}

void TCurrencyEdit::setValue(double value)
{
    m_value = roundToCents(value);
    setText(m_editing ? editText() : formatted(m_value, m_format, locale()));
}

void TCurrencyEdit::setDisplayFormat(const QString& format)
{
    m_format = format;
    if (!m_editing)
        setText(formatted(m_value, m_format, locale()));
}

// While typing, the number keeps every decimal it holds, so that nothing the box keeps is hidden.
QString TCurrencyEdit::editText() const
{
    if (m_value == 0.0)
        return QString();
    QLocale plain = locale();
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    return plain.toString(m_value, 'f', QLocale::FloatingPointShortest);
}

void TCurrencyEdit::commitText()
{
    m_value = parse(text(), locale());
}

void TCurrencyEdit::focusInEvent(QFocusEvent* event)
{
    // A popup does not end editing, so a later focus-in must not overwrite what was typed.
    if (!m_editing) {
        m_editing = true;
        setText(editText());
    }
    QLineEdit::focusInEvent(event);
    // Tab or an accelerator into the box makes the next key replace what it holds.
    if (event->reason() != Qt::MouseFocusReason)
        selectAll();
}

void TCurrencyEdit::focusOutEvent(QFocusEvent* event)
{
    // A popup (a context menu of the box itself) takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason && m_editing) {
        commitText();
        m_editing = false;
        setText(formatted(m_value, m_format, locale()));
    }
    QLineEdit::focusOutEvent(event);
}
