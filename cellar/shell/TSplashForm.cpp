/*
 * Shows the start-up splash centred on the primary screen and keeps it up for at least
 * kMinimumShownMs. showEvent stamps the moment from the clock, and hideSplash sleeps through
 * whatever remains of that minimum before hiding. A splash that was never shown hides at once. The
 * clock and the sleeper can be replaced, so the timing can be checked without real waiting.
 */
#include "TSplashForm.h"

#include "ui_TSplashForm.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <algorithm>

TSplashForm::TSplashForm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui(std::make_unique<Ui::TSplashForm>()), m_clock(&Clock::system()),
      m_sleep([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{
    ui->setupUi(this);
    setFixedSize(313, 271);
    ui->Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/splash.png")));
}

TSplashForm::~TSplashForm() = default;

void TSplashForm::setClock(const Clock* clock)
{
    // A null clock falls back to the system clock, so showEvent and hideSplash never read through
    // a null pointer.
    m_clock = clock ? clock : &Clock::system();
}

void TSplashForm::translateCaptions(const std::function<QString(const QString&)>& traduci)
{
    for (QLabel* label : {ui->Label1, ui->Label2, ui->Label4})
        label->setText(traduci(label->text()));
    // A window without a title would take the program's name, which tells the main window apart.
    setWindowTitle(ui->Label2->text());
}

void TSplashForm::showSplash()
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    QCoreApplication::processEvents();
}

void TSplashForm::hideSplash()
{
    if (m_shownAt.isValid()) {
        const int rest = remainingMs(m_shownAt, m_clock->now());
        if (rest > 0)
            m_sleep(rest);
    }
    hide();
}

int TSplashForm::remainingMs(const QDateTime& shownAt, const QDateTime& now)
{
    const qint64 elapsed = shownAt.msecsTo(now);
    // Example: shown 500 ms ago gives 2000 - 500 = 1500. A now earlier than shownAt counts as 0
    // elapsed, giving 2000 rather than more.
    return elapsed >= kMinimumShownMs ? 0 : static_cast<int>(kMinimumShownMs - std::max<qint64>(elapsed, 0));
}

void TSplashForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_shownAt = m_clock->now();
}
