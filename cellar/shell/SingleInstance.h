#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One running copy per executable and user. The first copy listens on a local socket named after
// both; a later copy sends it a request to come forward and ends before it touches any file.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The key of this executable: its file name and the user's name.
    static QString keyForThisProgram();

    // True when this copy is the first one and now holds the name. False when another copy runs; that
    // copy has been asked to come forward.
    bool claim();

Q_SIGNALS:
    void raiseRequested();

private:
    void onNewConnection();

    QString m_key;
    QLocalServer* m_server = nullptr;
};
