#pragma once

#include <QString>
#include <stdexcept>

// Any failure of the database or of the data-set layer. The text is the engine's own where it has one;
// the program's general error handler shows it as it stands.
class DataSetError : public std::runtime_error
{
public:
    explicit DataSetError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};
