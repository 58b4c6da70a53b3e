/*
 * Builds test inputs for the converter tests: Access files written by a python3 script from the
 * source tree, shell scripts that stand in for the converter's child process, and byte-range locks
 * like the ones Access holds.
 */
#include "AccessCellarFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <fcntl.h>
#include <unistd.h>
#include "SourceDir.h"

bool AccessCellarFixture::make(const QString& name, const QString& path, int cards, int movements,
                               QString* error)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(SORVENA_SOURCE_DIR "/importer/access/tests/cellarmdb.py"), name, path,
                  QString::number(cards), QString::number(movements)});
    // Waits up to 300000 ms. Failing to finish, ending by a crash or exiting non-zero all count as
    // failure.
    if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit ||
        python.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(python.readAllStandardError()) + python.errorString();
        return false;
    }
    return true;
}

QString AccessCellarFixture::script(const QString& folder, const QString& name, const QByteArray& body)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    // Returns an empty path when the file cannot be created.
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    // Owner read, write and execute, so the converter can start the file as a program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

int AccessCellarFixture::holdAccessLock(const QString& path, bool write)
{
    // O_CLOEXEC keeps child processes started later from inheriting the descriptor and its lock.
    const int fd = ::open(QFile::encodeName(path).constData(), (write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock range
    {
    };
    range.l_type = write ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    range.l_start = 0x10000000;
    range.l_len = 1;
    // An open-file-description lock belongs to this descriptor. It is not dropped when the same
    // process closes other descriptors of the file, and it conflicts with this process's own
    // locks, so the converter in this process sees it as held.
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
