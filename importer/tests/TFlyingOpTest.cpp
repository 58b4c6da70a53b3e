/*
 * Tests the folder copy operation against real files in a temporary folder, with scripted dialogs
 * standing in for every question. Each test writes source and destination trees, then configures
 * the operation through its setters. The required order is buildFileList() before copy(). The
 * tests then check the copied bytes, which questions were asked, the messages shown and the
 * returned outcome.
 */
#include "TFlyingOp.h"
#include "ScriptedCopyDialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using Answer = FlyingOpDialogs::Answer;

class TFlyingOpTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void fileList_data();
    void fileList();
    void copiesListedFilesUnderSameNames_data();
    void copiesListedFilesUnderSameNames();
    void emptyListDoesNothing();
    void missingDestinationFolder_data();
    void missingDestinationFolder();
    void existingDestinationFile_data();
    void existingDestinationFile();
    void failureMessages_data();
    void failureMessages();
    void messagesAreTheOldProgramsTexts();

private:
    // rel is appended to "src" with no separator, so it must start with "/": src("/a.rtf") gives
    // <tmp>/src/a.rtf, and the default empty rel gives the folder itself.
    QString src(const QString& rel = QString()) const { return m_dir->filePath(QStringLiteral("src") + rel); }
    QString dst(const QString& rel = QString()) const { return m_dir->filePath(QStringLiteral("dst") + rel); }
    void write(const QString& path, const QByteArray& content = "doc") const;
    static QByteArray read(const QString& path);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Qt Test calls init() before every test function and every data row. Replacing the pointer
// destroys the previous QTemporaryDir, which removes its files, so no row sees another row's
// files.
void TFlyingOpTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Creates the parent folders first so nested paths such as "/sub/deeper/e.rtf" can be written. A
// failed QVERIFY here returns only from this helper.
void TFlyingOpTest::write(const QString& path, const QByteArray& content) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray TFlyingOpTest::read(const QString& path)
{
    QFile f(path);
    // An unreadable or absent file yields "<missing>", so a comparison against an expected content
    // fails visibly rather than matching an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TFlyingOpTest::fileList_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("recurse");
    QTest::addColumn<QStringList>("expected"); // relative to the source folder

    // The first row expects the "*.rtf" mask to drop c.txt and the subfolders, and to order by
    // name without regard to case: a.rtf, A2.RTF, b.rtf. With recursion, the expected list puts
    // files at every depth of the subfolders ahead of the top-level files, the deepest first.
    const QStringList tree = {"/b.rtf", "/a.rtf", "/c.txt", "/sub/d.rtf", "/sub/deeper/e.rtf", "/A2.RTF"};
    QTest::newRow("mask, by name") << tree << false << QStringList{"/a.rtf", "/A2.RTF", "/b.rtf"};
    QTest::newRow("subfolders first, at any depth")
        << tree << true << QStringList{"/sub/deeper/e.rtf", "/sub/d.rtf", "/a.rtf", "/A2.RTF", "/b.rtf"};
    QTest::newRow("no match") << QStringList{"/c.txt"} << true << QStringList{};
    QTest::newRow("hidden documents count") << QStringList{"/.h.rtf"} << false << QStringList{"/.h.rtf"};
}

void TFlyingOpTest::fileList()
{
    QFETCH(QStringList, files);
    QFETCH(bool, recurse);
    QFETCH(QStringList, expected);
    for (const QString& f : files)
        write(src(f));
    // A folder whose name matches the mask must never appear in the list.
    QDir().mkpath(src(QStringLiteral("/folder.rtf"))); // a folder matching the mask is no file

    ScriptedCopyDialogs dialogs;
    TFlyingOp op(dialogs);
    op.setSourceDirectory(src());
    op.setFileMask(QStringLiteral("*.rtf"));
    op.setRecurseDirectory(recurse);
    // The stale entry must be replaced, not extended, by buildFileList().
    op.setFileList({QStringLiteral("stale")});
    op.buildFileList();

    QStringList want;
    for (const QString& e : expected)
        want << src(e);
    QCOMPARE(op.fileList(), want);
}

void TFlyingOpTest::copiesListedFilesUnderSameNames_data()
{
    QTest::addColumn<QString>("ending"); // given to both folders
    // Both rows must produce the same destination paths, for example exactly dst("/sub") as the
    // folder question, so a trailing separator must not double up.
    QTest::newRow("without final separator") << QString();
    QTest::newRow("with final separator") << QStringLiteral("/");
}

void TFlyingOpTest::copiesListedFilesUnderSameNames()
{
    QFETCH(QString, ending);
    write(src("/a.rtf"), "A");
    write(src("/b.rtf"), "B");
    write(src("/c.txt"), "C");
    write(src("/sub/d.rtf"), "D");
    QDir().mkpath(dst());

    ScriptedCopyDialogs dialogs;
    TFlyingOp op(dialogs);
    op.setSourceDirectory(src() + ending);
    op.setDestinationDirectory(dst() + ending);
    op.setFileMask(QStringLiteral("*.rtf"));
    op.setRecurseDirectory(true);
    op.buildFileList();
    QCOMPARE(op.copy(), TFlyingOp::Outcome::Copied);

    QCOMPARE(read(dst("/a.rtf")), QByteArray("A"));
    QCOMPARE(read(dst("/b.rtf")), QByteArray("B"));
    QCOMPARE(read(dst("/sub/d.rtf")), QByteArray("D"));
    QVERIFY(!QFile::exists(dst("/c.txt")));
    // dst() already exists, so only the missing subfolder triggers a create-folder question.
    QCOMPARE(dialogs.folderQuestions, QStringList{dst("/sub")});
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(dialogs.started, 1);
    QCOMPARE(dialogs.finished, 1);
    QCOMPARE(op.fileList().size(), 3);
}

// A missing source folder gives an empty list. copy() must then return NothingToCopy without
// starting progress, showing a message or creating the destination.
void TFlyingOpTest::emptyListDoesNothing()
{
    ScriptedCopyDialogs dialogs;
    TFlyingOp op(dialogs);
    op.setSourceDirectory(src(QStringLiteral("/missing")));
    op.setDestinationDirectory(dst());
    op.setFileMask(QStringLiteral("*.rtf"));
    op.buildFileList();
    QVERIFY(op.fileList().isEmpty());
    QCOMPARE(op.copy(), TFlyingOp::Outcome::NothingToCopy);
    QCOMPARE(dialogs.started, 0);
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(!QFileInfo::exists(dst()));
}

void TFlyingOpTest::missingDestinationFolder_data()
{
    QTest::addColumn<bool>("createDirectory");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("copied");
    QTest::addColumn<QStringList>("messages");

    // With createDirectory set, the folder is made without asking, even though the scripted answer
    // is Cancel. A No answer skips the copy silently, while Cancel also shows abortedMessage().
    QTest::newRow("created without asking") << true << Answer::Cancel << false << true << QStringList{};
    QTest::newRow("asked, yes") << false << Answer::Yes << true << true << QStringList{};
    QTest::newRow("asked, no skips") << false << Answer::No << true << false << QStringList{};
    QTest::newRow("asked, cancel") << false << Answer::Cancel << true << false
                                   << QStringList{TFlyingOp::abortedMessage()};
}

void TFlyingOpTest::missingDestinationFolder()
{
    QFETCH(bool, createDirectory);
    QFETCH(Answer, answer);
    QFETCH(bool, asked);
    QFETCH(bool, copied);
    QFETCH(QStringList, messages);
    write(src("/a.rtf"), "A");

    ScriptedCopyDialogs dialogs;
    dialogs.createFolderAnswer = answer;
    TFlyingOp op(dialogs);
    op.setSourceDirectory(src());
    op.setDestinationDirectory(dst("/deep/archivi"));
    op.setFileMask(QStringLiteral("*.rtf"));
    op.setCreateDirectory(createDirectory);
    op.buildFileList();
    op.copy();

    QCOMPARE(dialogs.folderQuestions.size(), asked ? 1 : 0);
    QCOMPARE(QFile::exists(dst("/deep/archivi/a.rtf")), copied);
    QCOMPARE(dialogs.messages, messages);
    // The file list must survive copy() unchanged, whatever the answer.
    QCOMPARE(op.fileList().size(), 1);
}

void TFlyingOpTest::existingDestinationFile_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<int>("questions");
    QTest::addColumn<QStringList>("messages");

    // Yes is asked once per file, giving 2 questions. YesToAll is asked once, and b is then
    // overwritten without a question. No keeps both old files after 2 questions. Cancel stops
    // after the first question and leaves both old files.
    QTest::newRow("yes") << Answer::Yes << QByteArray("new a") << QByteArray("new b") << 2 << QStringList{};
    QTest::newRow("yes to all") << Answer::YesToAll << QByteArray("new a") << QByteArray("new b") << 1
                                << QStringList{};
    QTest::newRow("no keeps the old files")
        << Answer::No << QByteArray("old a") << QByteArray("old b") << 2 << QStringList{};
    QTest::newRow("cancel stops") << Answer::Cancel << QByteArray("old a") << QByteArray("old b") << 1
                                  << QStringList{TFlyingOp::abortedMessage()};
}

void TFlyingOpTest::existingDestinationFile()
{
    QFETCH(Answer, answer);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(int, questions);
    QFETCH(QStringList, messages);
    write(src("/a.rtf"), "new a");
    write(src("/b.rtf"), "new b");
    write(dst("/a.rtf"), "old a");
    write(dst("/b.rtf"), "old b");

    ScriptedCopyDialogs dialogs;
    dialogs.overwriteAnswer = answer;
    TFlyingOp op(dialogs);
    op.setSourceDirectory(src());
    op.setDestinationDirectory(dst());
    op.setFileMask(QStringLiteral("*.rtf"));
    op.buildFileList();
    op.copy();

    QCOMPARE(read(dst("/a.rtf")), first);
    QCOMPARE(read(dst("/b.rtf")), second);
    QCOMPARE(dialogs.overwriteQuestions.size(), questions);
    // The first question concerns a.rtf, which pins the copy order to the listed order.
    QCOMPARE(dialogs.overwriteQuestions.first(), dst("/a.rtf"));
    QCOMPARE(dialogs.messages, messages);
}

void TFlyingOpTest::failureMessages_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<TFlyingOp::Outcome>("outcome");
    QTest::addColumn<QString>("message");

    QTest::newRow("broken off from the progress")
        << "cancel" << TFlyingOp::Outcome::Aborted << TFlyingOp::abortedMessage();
    QTest::newRow("listed file gone") << "gone" << TFlyingOp::Outcome::Failed << TFlyingOp::failedMessage();
    QTest::newRow("destination is a folder")
        << "folder" << TFlyingOp::Outcome::Failed << TFlyingOp::failedMessage();
    QTest::newRow("onto itself") << "self" << TFlyingOp::Outcome::Failed << TFlyingOp::failedMessage();
}

void TFlyingOpTest::failureMessages()
{
    QFETCH(QString, situation);
    QFETCH(TFlyingOp::Outcome, outcome);
    QFETCH(QString, message);
    write(src("/a.rtf"), "A");
    QDir().mkpath(dst());

    ScriptedCopyDialogs dialogs;
    TFlyingOp op(dialogs);
    op.setSourceDirectory(src());
    // The "self" case points the destination at the source folder itself.
    op.setDestinationDirectory(situation == QLatin1String("self") ? src() : dst());
    op.setFileMask(QStringLiteral("*.rtf"));
    op.buildFileList();
    // These changes come after buildFileList(), so the list still names a.rtf and the failure can
    // only surface during copy().
    if (situation == QLatin1String("cancel"))
        dialogs.cancelAtFile = 0;
    if (situation == QLatin1String("gone"))
        QFile::remove(src("/a.rtf"));
    if (situation == QLatin1String("folder"))
        QDir().mkpath(dst("/a.rtf"));

    QCOMPARE(op.copy(), outcome);
    QCOMPARE(dialogs.messages, QStringList{message});
    QCOMPARE(op.fileList(), QStringList{src("/a.rtf")});
    // Copying a file onto itself must fail without damaging its content.
    if (situation == QLatin1String("self"))
        QCOMPARE(read(src("/a.rtf")), QByteArray("A"));
}

void TFlyingOpTest::messagesAreTheOldProgramsTexts()
{
    // Stored in the Western Windows code page, with the e acute as byte 0xE9.
    QCOMPARE(TFlyingOp::abortedMessage().toLatin1(), QByteArray("Op\xe9ration interrompu par l'utilisateur"));
    // The literal is split because a hex escape takes every following hex digit. Without the
    // split, "\xe9chou" would read as \xe9c and "\xe9e" as one escape, so each \xe9 is ended by
    // closing the string.
    QCOMPARE(TFlyingOp::failedMessage().toLatin1(), QByteArray("L'op\xe9ration a \xe9"
                                                               "chou\xe9"
                                                               "e"));
}

// QTEST_GUILESS_MAIN is enough here because the scripted dialogs replace every widget, unlike the
// dialog test, which needs QTEST_MAIN.
QTEST_GUILESS_MAIN(TFlyingOpTest)
#include "TFlyingOpTest.moc"
