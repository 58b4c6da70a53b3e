#include "AtomicFile.h"

#include <QDir>

AtomicFile::AtomicFile(const QString& fileName) : m_file(fileName) {}

AtomicFile::~AtomicFile()
{
    discard();
}

QString AtomicFile::failure() const
{
    const QString reason = m_file.error() != QFileDevice::NoError
                               ? m_file.errorString()
                               : QStringLiteral("not all of it could be written (is the disk full?)");
    return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(m_file.fileName()), reason);
}

void AtomicFile::discard()
{
    if (isOpen())
        QIODevice::close();
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // removes the temporary file
    }
}

QString AtomicFile::begin()
{
    if (!m_file.open(QIODevice::WriteOnly))
        return failure();
    QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    return QString();
}

qint64 AtomicFile::writeData(const char* data, qint64 len)
{
    if (!m_error.isEmpty())
        return -1;
    if (m_file.write(data, len) != len) {
        m_error = failure();
        return -1;
    }
    m_written += len;
    return len;
}

QString AtomicFile::commit()
{
    if (m_error.isEmpty() && !m_file.isOpen())
        m_error = failure();
    // The file's own buffer goes out here; what reached the disk is then measured, since a write cut
    // short by a full disk is not reported as an error by every layer below.
    if (m_error.isEmpty() && (!m_file.flush() || m_file.size() != m_written))
        m_error = failure();
    if (!m_error.isEmpty()) {
        discard();
        return m_error;
    }
    QIODevice::close();
    if (!m_file.commit())
        return failure();
    return QString();
}

QString AtomicFile::write(const QString& fileName, const QByteArray& bytes)
{
    AtomicFile file(fileName);
    const QString error = file.begin();
    if (!error.isEmpty())
        return error;
    file.QIODevice::write(bytes);
    return file.commit();
}
