#include "ProgressWindow.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QWidget>
#include <algorithm>

namespace {
// Events are let through this often while the work runs: the windows repaint and Stop is seen, and
// the work itself loses next to nothing.
constexpr int kEventsEveryMs = 50;
} // namespace

ProgressWindow::ProgressWindow(const QString& text, const QString& stopText, QWidget* parent)
    : m_text(text), m_stopText(stopText), m_parent(parent)
{
    m_started.start();
    m_lastEvents.start();
}

ProgressWindow::~ProgressWindow()
{
    delete m_dialog.data();
}

bool ProgressWindow::step(qint64 done, qint64 total)
{
    if (m_stopped)
        return false;
    if (!m_dialog && m_started.elapsed() >= showAfterMs) {
        m_dialog = new QProgressDialog(m_text, m_stopText, 0, 0, m_parent);
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoReset(false);
        m_dialog->setAutoClose(false);
        if (m_parent)
            m_dialog->setWindowTitle(m_parent->window()->windowTitle());
        m_dialog->show();
    }
    if (m_dialog) {
        // A bar that runs to and fro when the end is not known.
        const int scale = total > 0 ? 1000 : 0;
        m_dialog->setMaximum(scale);
        if (total > 0)
            m_dialog->setValue(int(std::min<qint64>(1000, done * 1000 / total)));
    }
    if (m_lastEvents.elapsed() >= kEventsEveryMs) {
        m_lastEvents.restart();
        QCoreApplication::processEvents();
    }
    if (m_dialog && m_dialog->wasCanceled())
        m_stopped = true;
    return !m_stopped;
}
