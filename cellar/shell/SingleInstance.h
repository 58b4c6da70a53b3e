#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per executable and user. The first copy listens on a local socket in a folder only
// its user can write (the user's runtime folder, or a private folder of the user's own); a later copy
// sends it a request to come forward, with the folder it was started in, and ends before it touches
// any file. A socket or folder that belongs to another account is never trusted.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The key of this executable: its file name and the user's name.
    static QString keyForThisProgram();

    // The folder for the socket: runtimeDir when it is a real folder of this account that nobody else
    // may enter; otherwise fallbackBase/sorvena-UID, created private, under the same rule; when another
    // account took that name first, homeBase/sorvena-UID, in the user's own home where nobody else can
    // make it. Empty when none can be trusted: the single-copy rule is then off rather than open to
    // another account.
    static QString privateFolder(const QString& runtimeDir, const QString& fallbackBase,
                                 const QString& homeBase = QString());
    // privateFolder for this process: XDG_RUNTIME_DIR, falling back under the system's temporary folder,
    // then under the user's cache folder.
    static QString socketFolder();

    // True when this copy is the first one and now holds the name. False when another copy runs; that
    // copy has been asked to come forward and told the folder this copy was started in.
    bool claim(const QString& startFolder = QString());

    // The socket's full name; empty when the single-copy rule is off.
    const QString& socketPath() const { return m_path; }

Q_SIGNALS:
    void raiseRequested(const QString& startFolder);

private:
    void onNewConnection();

    QString m_path;
    QLocalServer* m_server = nullptr;
};
