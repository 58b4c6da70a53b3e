/*
 * Tests DesignerFiles through ScriptedDialogs: each test queues file names and answers in it and
 * reads back the captions, questions and warnings it recorded. init gives each test function, and
 * each data row, a fresh temporary directory, document, dialogs and DesignerFiles. The translation
 * is the identity, so messages show their keys, such as [DES_SAVE_FAILED]. Template files are
 * written with ReportTemplate::write and read back through DesignerFiles or ReportTemplate.
 */
#include "DesignerFixture.h"
#include "SourceDir.h"
#include "ScriptedDialogs.h"

#include <DesignerCommands.h>
#include <DesignerDocument.h>
#include <DesignerFiles.h>
#include <ReportEdits.h>
#include <ReportTemplate.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

// Opening and saving templates from the designer: nothing the user has not saved is lost without a
// question, and a save that fails leaves the old file as it was and says why.
class DesignerFilesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void openChangeSaveReopen();
    void fileDialogTitlesCarryNoMark();
    void deliveredTemplatesKeepTheirBytes_data();
    void deliveredTemplatesKeepTheirBytes();
    void unsavedChangesAreAskedFor_data();
    void unsavedChangesAreAskedFor();
    void failedSaveKeepsTheOldFile();
    void saveIntoAFileThatIsNoFolderSaysWhy();
    void unreadableTemplateOpensNothing();
    void recentFilesRememberTheLastOnes();

private:
    // Writes the report's template bytes to name in the temporary directory and returns the path.
    // If it cannot, qFatal stops the whole test run.
    QString write(const QString& name, const Report& report);

    // Recreated by init before each test, so no file, document or queued answer carries over.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DesignerDocument> m_doc;
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<DesignerFiles> m_files;
};

void DesignerFilesTest::init()
{
    // QTemporaryDir removes its directory and files when it is destroyed, which happens when init
    // replaces it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_doc = std::make_unique<DesignerDocument>();
    m_dialogs = std::make_unique<ScriptedDialogs>();
    // The identity translation makes every shown string its key.
    m_files = std::make_unique<DesignerFiles>(
        m_doc.get(), m_dialogs.get(), [](const QString& key) { return key; }, nullptr);
    m_files->newReport();
}

QString DesignerFilesTest::write(const QString& name, const Report& report)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write the fixture");
    f.write(ReportTemplate::write(report));
    return path;
}

// The file dialogs are titled by the menu's captions, without their accelerator marks and dots.
void DesignerFilesTest::fileDialogTitlesCarryNoMark()
{
    // The captions carry & accelerator marks, a doubled && for a literal ampersand, and trailing
    // dots or an ellipsis character.
    const auto translate = [](const QString& key) {
        return key == QLatin1String("[DES_OPEN]")             ? QStringLiteral("&Open...")
               : key == QLatin1String("[DES_SAVE_AS]")        ? QStringLiteral("Save &as\u2026")
               : key == QLatin1String("[DES_INSERT_PICTURE]") ? QStringLiteral("Bild && &Foto ...")
                                                              : key;
    };
    DesignerFiles files(m_doc.get(), m_dialogs.get(), translate, nullptr);
    DesignerCommands commands(m_doc.get(), m_dialogs.get(), translate, nullptr);
    // No file names are queued; the test needs only the captions the dialogs were asked with, and
    // both calls return false.
    QVERIFY(!files.open());
    QVERIFY(!files.saveAs());
    commands.insertPicture();
    // The marks, the dots and the space before them are dropped, and && becomes a single &.
    QCOMPARE(m_dialogs->captions, QStringList({"Open", "Save as", "Bild & Foto"}));
}

void DesignerFilesTest::openChangeSaveReopen()
{
    const QString path = write(QStringLiteral("list.frf"), designerFixture());
    // Opened by the name without extension, as the print catalogue names templates.
    m_dialogs->fileNames = {m_dir->filePath(QStringLiteral("list"))};
    QVERIFY(m_files->open());
    // The document's file name is the full path with the extension.
    QCOMPARE(m_doc->fileName(), path);
    m_doc->setSelection({{0, 1, 0}});
    m_doc->change(QStringLiteral("move"), [](Report& r, ObjectRefs& s) { ReportEdits::moveBy(r, s, 0, 30); });
    const Report changed = m_doc->report();
    QVERIFY(m_doc->isModified());
    // Saving to the opened file asks nothing and raises no warning.
    QVERIFY(m_files->save());
    QVERIFY(!m_doc->isModified());
    QVERIFY(m_dialogs->warnings.isEmpty());

    // Save as a new name gets the extension; the reopened file is the changed report.
    m_dialogs->fileNames = {m_dir->filePath(QStringLiteral("copy"))};
    QVERIFY(m_files->saveAs());
    QCOMPARE(m_doc->fileName(), m_dir->filePath(QStringLiteral("copy.frf")));
    // The document is reset to an empty report first, so each comparison passes only if openFile
    // really loaded that file.
    for (const QString& file : {path, m_dir->filePath(QStringLiteral("copy.frf"))}) {
        m_doc->reset(Report(), QString());
        QVERIFY(m_files->openFile(file));
        QCOMPARE(m_doc->report(), changed);
    }
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).size() == 2); // no temporary file left behind
}

void DesignerFilesTest::deliveredTemplatesKeepTheirBytes_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("fixture") << QString();
    // Adds a row for every .frf file under data/templates in the source tree, next to the fixture
    // row whose file name is empty.
    const QDir delivered(QStringLiteral(SORVENA_SOURCE_DIR "/data/templates"));
    for (const QString& name : delivered.entryList({QStringLiteral("*.frf")}, QDir::Files))
        QTest::newRow(qPrintable(name)) << delivered.filePath(name);
}

void DesignerFilesTest::deliveredTemplatesKeepTheirBytes()
{
    QFETCH(QString, file);
    // For the fixture row, the fixture is first written into the temporary directory.
    QString source = file.isEmpty() ? write(QStringLiteral("fixture.frf"), designerFixture()) : file;
    QFile in(source);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    const QString copy = m_dir->filePath(QStringLiteral("copy.frf"));
    // QFile::copy does not overwrite a file, so a copy that already exists is accepted too.
    QVERIFY(QFile::copy(source, copy) || QFile::exists(copy));
    QVERIFY(m_files->openFile(copy));
    QVERIFY(!m_doc->isModified());
    QVERIFY(m_files->save());
    QFile out(copy);
    QVERIFY(out.open(QIODevice::ReadOnly));
    // Opening and saving an unchanged template must give back its bytes unchanged.
    QCOMPARE(out.readAll(), bytes);
}

void DesignerFilesTest::unsavedChangesAreAskedFor_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    // Columns: the queued answer, whether opening the other file goes ahead, and whether the first
    // file received the change.
    QTest::newRow("save") << int(DesignerDialogs::Answer::Save) << true << true;
    QTest::newRow("discard") << int(DesignerDialogs::Answer::Discard) << true << false;
    QTest::newRow("cancel") << int(DesignerDialogs::Answer::Cancel) << false << false;
}

void DesignerFilesTest::unsavedChangesAreAskedFor()
{
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    const QString path = write(QStringLiteral("list.frf"), designerFixture());
    const QString other = write(QStringLiteral("other.frf"), Report());
    QVERIFY(m_files->openFile(path));

    // Nothing changed: no question.
    QVERIFY(m_files->maybeSave());
    QVERIFY(m_dialogs->questions.isEmpty());

    m_doc->change(QStringLiteral("title"),
                  [](Report& r, ObjectRefs&) { r.title = QStringLiteral("Changed"); });
    // Queues one answer for the question that opening the other file must ask.
    m_dialogs->answers = {DesignerDialogs::Answer(answer)};
    QCOMPARE(m_files->openFile(other), goesOn);
    QCOMPARE(m_dialogs->questions, QStringList{QStringLiteral("[DES_ASK_SAVE]")});
    QCOMPARE(m_doc->fileName(), goesOn ? other : path);
    // Reads the first file from disk; Wine list is the fixture's title.
    QCOMPARE(ReportTemplate::load(path).title,
             saved ? QStringLiteral("Changed") : QStringLiteral("Wine list"));
    // Cancelled, the change is still there, still unsaved.
    if (!goesOn) {
        QCOMPARE(m_doc->report().title, QStringLiteral("Changed"));
        QVERIFY(m_doc->isModified());
    }
}

void DesignerFilesTest::failedSaveKeepsTheOldFile()
{
    const QString path = write(QStringLiteral("list.frf"), designerFixture());
    const QByteArray old = ReportTemplate::write(designerFixture());
    QVERIFY(m_files->openFile(path));
    // A change that makes the file far larger than the process may write: the disk "fills up".
    m_doc->change(QStringLiteral("text"), [](Report& r, ObjectRefs&) {
        r.pages[0].bands[0].objects[0].text = QString(20000, QLatin1Char('x'));
    });
    // Lowers the process's soft file-size limit to 4096 bytes so the larger save cannot be
    // written. SIGXFSZ is ignored so the write fails with an error instead of killing the process.
    // Both are restored right after the save.
    struct rlimit was;
    getrlimit(RLIMIT_FSIZE, &was);
    struct rlimit small = was;
    small.rlim_cur = 4096;
    auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved = m_files->save();
    setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    QVERIFY(m_doc->isModified());
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), old);
    // Exactly one warning: its key, a newline, and text naming the path.
    QCOMPARE(m_dialogs->warnings.size(), 1);
    QVERIFY(m_dialogs->warnings[0].startsWith(QStringLiteral("[DES_SAVE_FAILED]\n")));
    QVERIFY2(m_dialogs->warnings[0].contains(path), qPrintable(m_dialogs->warnings[0]));
    // Only the original file is left, so no temporary file remains.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{QStringLiteral("list.frf")});
}

void DesignerFilesTest::saveIntoAFileThatIsNoFolderSaysWhy()
{
    const QString notAFolder = write(QStringLiteral("plain.frf"), designerFixture());
    // A path inside a regular file cannot be created.
    m_dialogs->fileNames = {notAFolder + QStringLiteral("/inside.frf")};
    QVERIFY(!m_files->saveAs());
    QCOMPARE(m_dialogs->warnings.size(), 1);
    QVERIFY(m_dialogs->warnings[0].startsWith(QStringLiteral("[DES_SAVE_FAILED]\n")));
    // The document keeps the empty file name from newReport.
    QVERIFY(m_doc->fileName().isEmpty());
    QFile in(notAFolder);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QCOMPARE(in.readAll(), ReportTemplate::write(designerFixture()));
}

void DesignerFilesTest::unreadableTemplateOpensNothing()
{
    const QString path = write(QStringLiteral("list.frf"), designerFixture());
    QVERIFY(m_files->openFile(path));
    QFile damaged(m_dir->filePath(QStringLiteral("damaged.frf")));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    // A template cut off in the middle of a tag.
    damaged.write("<report format=\"1\"><page><band kind=\"masterdata\"><text x=\"");
    damaged.close();
    QVERIFY(!m_files->openFile(damaged.fileName()));
    QVERIFY(!m_files->openFile(m_dir->filePath(QStringLiteral("missing.frf"))));
    // The damaged file and the missing file give one warning each, both starting with the
    // open-failed key.
    QCOMPARE(m_dialogs->warnings.size(), 2);
    for (const QString& w : m_dialogs->warnings)
        QVERIFY(w.startsWith(QStringLiteral("[DES_OPEN_FAILED]\n")));
    // The document is still the file opened before, unchanged.
    QCOMPARE(m_doc->fileName(), path);
    QCOMPARE(m_doc->report(), designerFixture());
}

void DesignerFilesTest::recentFilesRememberTheLastOnes()
{
    // The recent list is kept in an ini file inside the temporary directory.
    const QString ini = m_dir->filePath(QStringLiteral("form.ini"));
    m_files->recent().load(ini);
    QStringList paths;
    // Opens kMax + 2 files; prepending keeps paths[0] the newest.
    for (int i = 0; i < RecentFiles::kMax + 2; ++i) {
        paths.prepend(write(QStringLiteral("t%1.frf").arg(i), designerFixture()));
        QVERIFY(m_files->openFile(paths.first()));
    }
    QVERIFY(m_files->openFile(paths[3])); // opened again: first in the list, not twice
    // A fresh RecentFiles loaded from the ini file proves that the list was written out.
    RecentFiles reread;
    reread.load(ini);
    // The list is capped at kMax entries.
    QCOMPARE(reread.files().size(), RecentFiles::kMax);
    QCOMPARE(reread.files().first(), paths[3]);
    QCOMPARE(reread.files().count(paths[3]), 1);
    // The file that was newest before reopening paths[3] now comes second.
    QCOMPARE(reread.files()[1], paths[0]);
}

QTEST_MAIN(DesignerFilesTest)
#include "DesignerFilesTest.moc"
