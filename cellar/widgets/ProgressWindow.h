#pragma once

#include "ProgressSink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

class QWidget;

// Long work made visible: the work calls step() as it goes; after half a second a window with a
// progress bar and a Stop button comes up, and the program's windows are repainted while the work
// runs. step() says false once the user pressed Stop (or Esc); the work then leaves everything as it
// was. The window goes with this object. The work sees it only as a ProgressSink.
class ProgressWindow : public QObject, public ProgressSink
{
    Q_OBJECT
public:
    static constexpr int showAfterMs = 500;

    ProgressWindow(const QString& text, const QString& stopText, QWidget* parent);
    ~ProgressWindow() override;

    // done of total steps; total 0 when the end is not known. False when the user stopped the work.
    bool step(qint64 done, qint64 total) override;
    bool stopped() const { return m_stopped; }
    // The window, once it came up; for tests.
    QProgressDialog* window() const { return m_dialog; }

private:
    QString m_text, m_stopText;
    QPointer<QWidget> m_parent;
    QPointer<QProgressDialog> m_dialog;
    QElapsedTimer m_started, m_lastEvents;
    bool m_stopped = false;
};
