#pragma once

#include "FakeDesktop.h"
#include "Mymsg.h"
#include "TMainForm.h"

#include <QLocale>
#include <QObject>
#include <QTemporaryDir>
#include <memory>

// What the main window's tests share: each test function runs in a fresh working folder holding a new
// cellar and a short Italian language file, with the message box scripted and the desktop recorded.
class MainFormFixture : public QObject
{
protected:
    // Called from each test's init() and cleanup().
    void setUpFolder();
    void tearDownFolder();

    std::unique_ptr<TMainForm> start();
    QString file(const QString& name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldCwd;
    Mymsg::Script m_script;
    FakeDesktop m_desktop;
    QLocale m_locale; // the test's own, which a language file changes
};

namespace MainFormFiles {

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray bytesOf(const QString& path);
// The delivered Italian text of a key: what the short Italian file of these tests falls back on.
QString delivered(const char* key);

extern const QByteArray kItalian;
extern const QByteArray kEnglish;

} // namespace MainFormFiles
