#include "AccessCellarFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>

bool AccessCellarFixture::make(const QString& name, const QString& path, int cards, int movements,
                               QString* error)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral(SORVENA_SOURCE_DIR "/importer/access/tests/cellarmdb.py"), name, path,
                  QString::number(cards), QString::number(movements)});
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
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}
