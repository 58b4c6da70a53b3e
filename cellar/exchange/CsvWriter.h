#pragma once

#include <QSaveFile>
#include <QString>
#include <QStringList>

// Writes a spreadsheet file that every spreadsheet and the importer read alike: UTF-8 with a
// byte-order mark, comma separated, CRLF, RFC 4180 quoting. A text that a spreadsheet would run as a
// formula (it starts with = + - or @) gets a leading apostrophe, which the importer takes off again.
// The file appears under its name only when complete: a failed or abandoned export leaves any
// earlier file as it was.
class CsvWriter
{
public:
    explicit CsvWriter(const QString& path);

    bool open();
    void writeRow(const QStringList& cells);
    // Texts that come from the user, guarded; numbers and dates go through writeRow unguarded.
    void writeRow(const QStringList& cells, const QVector<bool>& guarded);
    bool commit();
    void cancel() { m_file.cancelWriting(); }
    QString errorString() const { return m_file.errorString(); }

    static QByteArray field(const QString& text, bool guard);
    // The text behind a guarded cell: the apostrophe the writer added comes off.
    static QString unguard(const QString& text);
    static QStringView unguard(QStringView text);
    static bool needsGuard(QStringView text);

private:
    QSaveFile m_file;
    QByteArray m_buffer;
};
