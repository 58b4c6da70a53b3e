#include "SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
const QByteArray kRaise = "raise\n";

bool askRunningCopy(const QString& name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kRaise);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), m_key(key) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::keyForThisProgram()
{
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = qEnvironmentVariable("USERNAME");
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Socket names have a short length limit; the readable part stays, the hash keeps it unique.
    const QByteArray hash =
        QCryptographicHash::hash((exe + QLatin1Char('\n') + user).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(12);
    return exe.left(40) + QLatin1Char('-') + QString::fromLatin1(hash);
}

bool SingleInstance::claim()
{
    if (askRunningCopy(m_key))
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_key)) {
        // Nobody answered, so the name was left behind by a copy that ended abnormally.
        QLocalServer::removeServer(m_key);
        if (!m_server->listen(m_key)) {
            // Lost a race with a copy starting at the same moment: let that one run.
            if (askRunningCopy(m_key))
                return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        auto read = [this, socket] {
            if (socket->readAll().contains("raise"))
                Q_EMIT raiseRequested();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            read();
    }
}
