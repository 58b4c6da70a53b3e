#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSaveFile>
#include <QString>

// A file that appears under its final name only once all of it is written: the bytes go to a
// temporary file beside the target, every write, the last flush and the close are checked (a short
// write counts as a failure, which the platform's file classes let pass), and only then does the
// temporary file replace the target. A failure (a full disk, a killed program) leaves the old file as
// it was. Every file the programs export goes through here.
//
// Whole contents at once:        QString error = AtomicFile::write(path, bytes);
// For a writer on a device:      AtomicFile f(path); error = f.begin(); writer on &f; error = f.commit();
class AtomicFile : public QIODevice
{
public:
    explicit AtomicFile(const QString& fileName);
    ~AtomicFile() override;

    // Opens the temporary file for writing; empty on success, else the message naming the file.
    QString begin();
    // Puts the written file in place of the target; empty on success, else the message naming the
    // file, and the target stays as it was. Without a commit the temporary file is removed.
    QString commit();

    // Writes bytes as the whole new content of fileName; empty on success, else the message.
    static QString write(const QString& fileName, const QByteArray& bytes);

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override;

private:
    QString failure() const;
    void discard();

    QSaveFile m_file;
    qint64 m_written = 0;
    QString m_error;
};
