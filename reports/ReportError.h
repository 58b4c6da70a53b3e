#pragma once

#include <QString>
#include <stdexcept>

// A report that cannot be read, written or prepared; the message names the file or band and the place.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
