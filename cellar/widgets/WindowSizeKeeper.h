#pragma once

#include <QObject>
#include <QString>

class QWidget;

// Keeps a window's size in "form.ini" from one opening to the next, and brings it within the screen
// it opens on, so a window designed for a large screen still fits a small one at a large scale.
class WindowSizeKeeper : public QObject
{
public:
    // The keeper lives as long as the window; section names the window in the file.
    static void keep(QWidget* window, const QString& iniFile, const QString& section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowSizeKeeper(QWidget* window, const QString& iniFile, const QString& section);
    void restore();
    void save() const;

    QWidget* m_window;
    QString m_file;
    QString m_section;
};
