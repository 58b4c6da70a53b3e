#include "SingleInstance.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kRaise = "raise\n";

// A real folder (not a link) of this account that no other account may enter or write.
bool isPrivateFolder(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A socket made by this account; anything else at that name was put there by someone else.
bool isOwnSocket(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
           st.st_uid == ::geteuid();
}

bool askRunningCopy(const QString& path, const QString& startFolder)
{
    if (!isOwnSocket(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(kRaise + startFolder.toUtf8() + '\n');
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}
} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent)
{
    const QString folder = socketFolder();
    if (!folder.isEmpty())
        m_path = QDir(folder).filePath(key);
}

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

QString SingleInstance::privateFolder(const QString& runtimeDir, const QString& fallbackBase,
                                      const QString& homeBase)
{
    if (isPrivateFolder(runtimeDir))
        return runtimeDir;
    for (const QString& base : {fallbackBase, homeBase}) {
        if (base.isEmpty())
            continue;
        const QString own = QDir(base).filePath(QStringLiteral("sorvena-%1").arg(::geteuid()));
        if (base == homeBase)
            QDir().mkpath(base);
        if (::mkdir(QFile::encodeName(own).constData(), 0700) != 0 && errno != EEXIST)
            continue;
        // A folder made first by another account, or opened to others, is passed over.
        if (isPrivateFolder(own))
            return own;
    }
    return QString();
}

QString SingleInstance::socketFolder()
{
    return privateFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(),
                         QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

bool SingleInstance::claim(const QString& startFolder)
{
    if (m_path.isEmpty())
        return true;
    if (askRunningCopy(m_path, startFolder))
        return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // Nobody answered, so the name was left behind by a copy that ended abnormally (or put there by
        // someone else); the folder is this account's own, so it may go.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) {
            // Lost a race with a copy starting at the same moment: let that one run.
            if (askRunningCopy(m_path, startFolder))
                return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // The request is complete once the sender has gone: "raise", then the folder it started in.
        auto done = [this, socket] {
            const QList<QByteArray> lines = socket->readAll().split('\n');
            if (!lines.isEmpty() && lines.first() == "raise")
                Q_EMIT raiseRequested(QString::fromUtf8(lines.value(1)));
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::disconnected, this, done);
        if (socket->state() != QLocalSocket::ConnectedState)
            done();
    }
}
