/*
 * Tests SingleInstance in three ways. The first is which private folder holds its socket, given a
 * runtime folder, a shared fallback base and a home cache in various states. The second is that a
 * plain file or another account's socket at the socket's name is neither obeyed nor contacted. The
 * third is two processes, first the helper and then the real program, competing for one key. Every
 * child process gets its own XDG_RUNTIME_DIR and the offscreen platform. Cases that hand a file to
 * another account are skipped unless the test runs as root.
 */
#include "CellarSchema.h"
#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Every process of these tests gets a runtime folder of its own, so that no test ever meets a copy of
// the program that runs on the machine, nor another test's.
QProcessEnvironment privateEnvironment(const QString& runtimeDir)
{
    // Starts from the full system environment and overrides only the platform and the runtime
    // folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    return env;
}

// Returns chmod's own result, 0 on success; encodeName gives the path in the file system's
// encoding.
int chmodPath(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode);
}
} // namespace

class SingleCopyTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void privateFolder_data();
    void privateFolder();
    void socketOfAnotherKindIsNotTrusted_data();
    void socketOfAnotherKindIsNotTrusted();
    void secondCopyRaisesTheFirst();
    void secondProgramEndsBeforeTouchingFiles();
};

void SingleCopyTest::privateFolder_data()
{
    // Each column takes one of the words in its comment; the setup below turns them into folders.
    QTest::addColumn<QString>("runtime");  // private, open, link, missing, foreign
    QTest::addColumn<QString>("fallback"); // absent, private, open, foreign
    QTest::addColumn<QString>("home");     // usable, foreign
    QTest::addColumn<QString>("expected"); // runtime, fallback, home, none
    QTest::newRow("the user's runtime folder") << "private"
                                               << "absent"
                                               << "usable"
                                               << "runtime";
    // A runtime folder with mode 0755 is refused, so the fallback sorvena-<uid> folder is made
    // instead.
    QTest::newRow("runtime folder others may enter") << "open"
                                                     << "absent"
                                                     << "usable"
                                                     << "fallback";
    // Even a private folder is refused when reached through a symbolic link.
    QTest::newRow("runtime folder through a link") << "link"
                                                   << "absent"
                                                   << "usable"
                                                   << "fallback";
    QTest::newRow("no runtime folder: private folder made") << "missing"
                                                            << "absent"
                                                            << "usable"
                                                            << "fallback";
    QTest::newRow("private folder made earlier") << "missing"
                                                 << "private"
                                                 << "usable"
                                                 << "fallback";
    // An existing fallback folder with mode 0777 is not reused, and the home cache folder is
    // chosen.
    QTest::newRow("private folder made open by someone") << "missing"
                                                         << "open"
                                                         << "usable"
                                                         << "home";
    QTest::newRow("runtime folder of another account") << "foreign"
                                                       << "absent"
                                                       << "usable"
                                                       << "fallback";
    QTest::newRow("private folder name taken by another account") << "missing"
                                                                  << "foreign"
                                                                  << "usable"
                                                                  << "home";
    // When the runtime folder is missing and both the fallback and home folders belong to another
    // account, privateFolder returns an empty path.
    QTest::newRow("no folder of ours anywhere: the rule is off") << "missing"
                                                                 << "foreign"
                                                                 << "foreign"
                                                                 << "none";
}

void SingleCopyTest::privateFolder()
{
    QFETCH(QString, runtime);
    QFETCH(QString, fallback);
    QFETCH(QString, home);
    QFETCH(QString, expected);
    // Any case with a "foreign" folder needs chown, which a non-root account cannot do.
    if ((runtime == QLatin1String("foreign") || fallback == QLatin1String("foreign") ||
         home == QLatin1String("foreign")) &&
        ::geteuid() != 0)
        QSKIP("giving a folder to another account needs the administrator");
    QTemporaryDir base;
    const QString runtimeDir = base.filePath(QStringLiteral("run"));
    const QString fallbackBase = base.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(fallbackBase));
    // Mode 01777, world-writable with the sticky bit, the mode of a shared temporary folder.
    QVERIFY(chmodPath(fallbackBase, 01777) == 0);
    // The fallback folder is named for the effective uid; for uid 1000 it is "sorvena-1000".
    const QString own = QDir(fallbackBase).filePath(QStringLiteral("sorvena-%1").arg(::geteuid()));

    if (runtime == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(base.filePath(QStringLiteral("real"))));
        QCOMPARE(chmodPath(base.filePath(QStringLiteral("real")), 0700), 0);
        // runtimeDir becomes a link to a folder with mode 0700.
        QVERIFY(QFile::link(base.filePath(QStringLiteral("real")), runtimeDir));
    } else if (runtime != QLatin1String("missing")) {
        QVERIFY(QDir().mkpath(runtimeDir));
        // "open" means 0755, which others may enter; "private" and "foreign" get 0700.
        QCOMPARE(chmodPath(runtimeDir, runtime == QLatin1String("open") ? 0755 : 0700), 0);
        if (runtime == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(runtimeDir).constData(), 4242, 4242), 0);
    }
    if (fallback != QLatin1String("absent")) {
        QVERIFY(QDir().mkpath(own));
        // "open" means 0777; "private" and "foreign" get 0700.
        QCOMPARE(chmodPath(own, fallback == QLatin1String("open") ? 0777 : 0700), 0);
        if (fallback == QLatin1String("foreign"))
            QCOMPARE(::chown(QFile::encodeName(own).constData(), 4242, 4242), 0);
    }

    // The user's cache folder, which may not exist yet.
    const QString homeBase = base.filePath(QStringLiteral("home/.cache"));
    const QString inHome = QDir(homeBase).filePath(QStringLiteral("sorvena-%1").arg(::geteuid()));
    // A usable home cache folder is not made here; the checks below require the one chosen to
    // exist, so privateFolder must create it.
    if (home == QLatin1String("foreign")) {
        QVERIFY(QDir().mkpath(inHome));
        QCOMPARE(::chown(QFile::encodeName(inHome).constData(), 4242, 4242), 0);
    }

    // For "missing", an empty string is passed as the runtime folder.
    const QString chosen = SingleInstance::privateFolder(
        runtime == QLatin1String("missing") ? QString() : runtimeDir, fallbackBase, homeBase);
    // Maps the expected word to the path it names; "none" maps to an empty string.
    const QString want = expected == QLatin1String("runtime")    ? runtimeDir
                         : expected == QLatin1String("fallback") ? own
                         : expected == QLatin1String("home")     ? inHome
                                                                 : QString();
    QCOMPARE(chosen, want);
    if (!chosen.isEmpty()) {
        struct stat st;
        // lstat does not follow links, so the chosen entry itself must have no group or other
        // permission bits and belong to the effective uid.
        QCOMPARE(::lstat(QFile::encodeName(chosen).constData(), &st), 0);
        QCOMPARE(st.st_mode & 077, mode_t(0));
        QCOMPARE(st.st_uid, ::geteuid());
    }
}

void SingleCopyTest::socketOfAnotherKindIsNotTrusted_data()
{
    QTest::addColumn<QString>("squatter");
    QTest::newRow("a plain file at the socket's name") << "file";
    QTest::newRow("a socket of another account") << "foreign";
}

void SingleCopyTest::socketOfAnotherKindIsNotTrusted()
{
    QFETCH(QString, squatter);
    if (squatter == QLatin1String("foreign") && ::geteuid() != 0)
        QSKIP("giving a socket to another account needs the administrator");
    QTemporaryDir runtime;
    // Saved so the socket test's change of runtime folder can be undone at the end.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // Twelve characters of a fresh UUID keep the key distinct from other runs.
    const QString key = QStringLiteral("sorvena-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString path = runtime.filePath(key);

    QLocalServer other;
    int asked = 0;
    // Counts connections to the other server; claim() must make none.
    connect(&other, &QLocalServer::newConnection, this, [&asked] { ++asked; });
    if (squatter == QLatin1String("file")) {
        // An empty regular file sits where the socket would go.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(other.listen(path));
        // lchown changes the socket entry itself, not a link target.
        QCOMPARE(::lchown(QFile::encodeName(path).constData(), 4242, 4242), 0);
    }

    SingleInstance single(key);
    // The socket sits directly in the runtime folder under the key's name.
    QCOMPARE(single.socketPath(), path);
    // Nobody else's socket decides whether this copy may start, nor hears from it.
    QVERIFY(single.claim(QDir::currentPath()));
    // Lets any pending connection reach the other server before it is counted.
    QCoreApplication::processEvents();
    QCOMPARE(asked, 0);
    struct stat st;
    QCOMPARE(::lstat(QFile::encodeName(path).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(st.st_uid, ::geteuid());
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

void SingleCopyTest::secondCopyRaisesTheFirst()
{
    QTemporaryDir runtime;
    const QString key = QStringLiteral("sorvena-test-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    QProcess first;
    first.setProcessEnvironment(privateEnvironment(runtime.path()));
    first.start(QStringLiteral(HELPER_PATH), {key});
    // Waits up to 60 seconds for the helper's first line.
    QVERIFY(first.waitForReadyRead(60000));
    // The helper prints "first" when it holds the name.
    QCOMPARE(first.readLine().trimmed(), QByteArray("first"));
    // The socket lives in the private runtime folder, not in the shared temporary one.
    QVERIFY(QFileInfo::exists(runtime.filePath(key)));

    QTemporaryDir elsewhere;
    QProcess second;
    second.setProcessEnvironment(privateEnvironment(runtime.path()));
    // The second copy runs in another folder, whose path the first one should receive.
    second.setWorkingDirectory(elsewhere.path());
    second.start(QStringLiteral(HELPER_PATH), {key});
    // The second helper finds the name held, prints "second" and exits without waiting.
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);
    QCOMPARE(second.readAllStandardOutput().trimmed(), QByteArray("second"));

    // The first helper exits with 0 after printing the folder it was asked to come forward for.
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);
    // The running copy learns where the second one was started.
    QCOMPARE(first.readAllStandardOutput().trimmed(), "raised " + QFile::encodeName(elsewhere.path()));
}

void SingleCopyTest::secondProgramEndsBeforeTouchingFiles()
{
    QTemporaryDir runtime;
    QTemporaryDir cellar;
    // The real program is given a cellar and an English language file in its working folder.
    CellarSchema::createDatabase(cellar.filePath(CellarSchema::fileName()));
    QVERIFY(
        QFile::copy(QStringLiteral(":/lang/english.lng"), cellar.filePath(QStringLiteral("language.ini"))));
    const QProcessEnvironment env = privateEnvironment(runtime.path());

    QProcess first;
    first.setProcessEnvironment(env);
    first.setWorkingDirectory(cellar.path());
    // With no arguments the program uses its working folder.
    first.start(QStringLiteral(SORVENA_PATH), {});
    QVERIFY(first.waitForStarted(60000));
    // The in-use marker appears once the first copy holds the name and has opened its cellar.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cellar.filePath(CellarSchema::markerFileName())), 60000);

    QTemporaryDir empty;
    QProcess second;
    second.setProcessEnvironment(env);
    // Started in an empty folder; the folder must still be empty after the program exits, so it
    // ended before writing anything.
    second.setWorkingDirectory(empty.path());
    second.start(QStringLiteral(SORVENA_PATH), {});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(QDir(empty.path()).isEmpty());
    // The first copy is still running after the second one has exited.
    QCOMPARE(first.state(), QProcess::Running);

    // Ending by signal is a clean close, even with the running copy's message about the other folder
    // still open: placement saved, marker removed.
    QTest::qWait(500);
    // QProcess::terminate() sends SIGTERM on Unix; a normal exit with code 0 shows the signal was
    // handled as a close.
    first.terminate();
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(cellar.filePath(CellarSchema::markerFileName())));
    // The saved MAIN/Width key shows the window placement was written to form.ini during that
    // close.
    QVERIFY(QSettings(cellar.filePath(QStringLiteral("form.ini")), QSettings::IniFormat)
                .contains(QStringLiteral("MAIN/Width")));
}

QTEST_GUILESS_MAIN(SingleCopyTest)
#include "SingleCopyTest.moc"
