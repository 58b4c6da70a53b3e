#pragma once

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>

namespace Ui {
class TSplashForm;
}
class Clock;

// The window that covers the start-up; once shown it stays at least two seconds.
class TSplashForm : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMinimumShownMs = 2000;

    explicit TSplashForm(QWidget* parent = nullptr);
    ~TSplashForm() override;

    // Seams for the timing: where the time comes from and how the rest of the wait is spent.
    void setClock(const Clock* clock);
    void setSleeper(std::function<void(int ms)> sleeper) { m_sleep = std::move(sleeper); }

    void translateCaptions(const std::function<QString(const QString&)>& traduci);
    // Shows the window and paints it once.
    void showSplash();
    // Waits until the window has been shown for the minimum time, then hides it.
    void hideSplash();

    // Milliseconds still to wait at now for a window shown at shownAt (whole milliseconds, never negative).
    static int remainingMs(const QDateTime& shownAt, const QDateTime& now);
    const QDateTime& shownAt() const { return m_shownAt; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TSplashForm> ui;
    const Clock* m_clock;
    std::function<void(int)> m_sleep;
    QDateTime m_shownAt;
};
