/*
 * Prepares and removes the fresh working folder each main-window test runs in, and supplies small
 * file helpers and two short language files. setUpFolder moves into a new temporary folder,
 * installs an emptied message script and desktop, creates the cellar and writes kItalian as
 * language.ini; tearDownFolder undoes this in reverse order. start() gives a main form that
 * reports to the recorded desktop.
 */
#include "MainFormFixture.h"

#include "CellarSchema.h"
#include "Translator.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace MainFormFiles;

void MainFormFixture::setUpFolder()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_oldCwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    // Reassigned so messages recorded by an earlier test do not carry over.
    m_script = Mymsg::Script();
    Mymsg::setScript(&m_script);
    m_desktop = FakeDesktop();
    CellarSchema::createDatabase(file(CellarSchema::fileName()));
    writeFile(file(QStringLiteral("language.ini")), kItalian);
}

void MainFormFixture::tearDownFolder()
{
    // A language file sets the program's locale; the next case starts from the test's own.
    QLocale::setDefault(m_locale);
    Mymsg::setScript(nullptr);
    QDir::setCurrent(m_oldCwd);
    // The folder is removed only after the old working folder is current again.
    m_dir.reset();
}

std::unique_ptr<TMainForm> MainFormFixture::start()
{
    auto form = std::make_unique<TMainForm>();
    // The form is returned before any start-up, so the caller chooses what to run.
    form->setDesktop(&m_desktop);
    return form;
}

namespace MainFormFiles {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure QVERIFY returns from writeFile and marks the test failed; the caller continues.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString delivered(const char* key)
{
    Translator italian;
    // Loaded from the program's resources, not from the test folder.
    italian.load(QStringLiteral(":/lang/italiano.lng"));
    return italian.traduci(QLatin1String(key));
}

// Each entry is "[KEY]=text" ending in CRLF; an & marks a menu accelerator.
const QByteArray kItalian =
    "[TITOLO]=Cantina\r\n[MENU_SCHEDE]=&Schede\r\n[MENU_AIUTO]=&Aiuto\r\n"
    "[AIUTO_INFO]=Informazioni\r\n[STAMPA_LISTINO]=Listino\r\n[CARICO_LINGUA]=Lingua caricata\r\n"
    "[CREA_ARCHIVIO]=Creo una cantina nuova?\r\n[MANUALE]=manual/it.html\r\n";
// Only three keys, so any other text comes from elsewhere.
const QByteArray kEnglish =
    "[TITOLO]=Cellar\r\n[MENU_SCHEDE]=&Wine cards\r\n[CARICO_LINGUA]=Language loaded\r\n";

} // namespace MainFormFiles
