#pragma once

#include <QColor>
#include <QToolButton>

// A button showing a colour that opens the colour dialog; may offer "no colour" (transparent).
class ColorButton : public QToolButton
{
    Q_OBJECT
public:
    ColorButton(const QString& name, const QString& noneText, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

Q_SIGNALS:
    void colorPicked(const QColor& color);

private:
    void pick();

    QColor m_color;
    QString m_noneText;
};
