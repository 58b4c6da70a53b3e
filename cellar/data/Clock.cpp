#include "Clock.h"

#include <QElapsedTimer>

namespace {
// Reading the local time costs a time-zone lookup, and the card rules ask for it once per card read.
// One reading serves for 20 ms: far below what a count of days can notice.
class SystemClock : public Clock
{
public:
    QDateTime now() const override
    {
        if (!m_age.isValid() || m_age.elapsed() > 20) {
            m_now = QDateTime::currentDateTime();
            m_age.start();
        }
        return m_now;
    }

private:
    mutable QDateTime m_now;
    mutable QElapsedTimer m_age;
};
} // namespace

const Clock& Clock::system()
{
    static const SystemClock clock;
    return clock;
}
