/*
 * Shows a colour as a swatch and its name and lets the user pick one in the colour dialog. Given a
 * none text, it also offers a menu entry for no colour, kept as an invalid QColor. colorPicked is
 * emitted only for the user's choices, never by setColor.
 */
#include "ColorButton.h"

#include "MenuAccelerators.h"

#include <QAction>
#include <QColorDialog>
#include <QMenu>
#include <QPixmap>

ColorButton::ColorButton(const QString& name, const QString& noneText, QWidget* parent)
    : QToolButton(parent), m_noneText(noneText)
{
    setAccessibleName(name);
    setToolTip(name);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    if (!m_noneText.isEmpty()) {
        auto* menu = new QMenu(this);
        QAction* none = menu->addAction(m_noneText);
        connect(none, &QAction::triggered, this, [this] {
            setColor(QColor());
            Q_EMIT colorPicked(QColor());
        });
        setMenu(menu);
        // Clicking the body of the button picks a colour; the arrow opens the menu.
        setPopupMode(QToolButton::MenuButtonPopup);
    }
    connect(this, &QToolButton::clicked, this, &ColorButton::pick);
    setColor(QColor());
}

void ColorButton::setColor(const QColor& color)
{
    m_color = color;
    QPixmap swatch(16, 16);
    swatch.fill(color.isValid() ? color : QColor(Qt::transparent));
    setIcon(QIcon(swatch));
    setText(color.isValid() ? color.name() : m_noneText);
}

void ColorButton::pick()
{
    const QColor chosen = QColorDialog::getColor(m_color.isValid() ? m_color : QColor(Qt::white), this,
                                                 MenuAccelerators::title(accessibleName()));
    // A cancelled dialog returns an invalid colour, which changes nothing.
    if (!chosen.isValid())
        return;
    setColor(chosen);
    Q_EMIT colorPicked(chosen);
}
