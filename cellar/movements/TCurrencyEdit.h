#pragma once

#include <QLineEdit>

// A number box holding two decimals. A number put in is kept rounded to cents (halves away from
// zero) and read back as that rounded number; zero shows as an empty box and an empty box reads as
// zero. Without the focus it shows its display format ("0.00;;#" two decimals, "0;;#" none, while
// still keeping two); while typing it takes digits, a leading minus and one decimal separator (the
// locale's, or a point), and refuses anything else.
class TCurrencyEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TCurrencyEdit(QWidget* parent = nullptr);

    double value() const;
    void setValue(double value);

    void setDisplayFormat(const QString& format);
    const QString& displayFormat() const { return m_format; }

    // The text shown without focus, and the number a typed text stands for.
    static QString formatted(double value, const QString& format, const QLocale& locale);
    static double parse(const QString& text, const QLocale& locale);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateValidator();
    QString editText() const;
    void commitText();

    double m_value = 0;
    bool m_editing = false;
    QString m_format = QStringLiteral("0.00;;#");
};
