/*
 * Reads a real Jet 4 file end to end. initTestCase fetches a published package with npm into a
 * temporary folder, unpacks only its example database and checks the signature.
 * readsEveryRowExactly then opens the Users table and compares its column list, and every row
 * rendered as text, against known values. The whole class is skipped when npm or its registry
 * cannot be reached.
 */
#include "AccessFile.h"
#include "AccessTable.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// A file Access itself made (AutoNumber, compressed and plain text, Date/Time, Yes/No), shipped as an
// example by the MIT-licensed npm package node-adodb 5.0.3 and fetched when the test runs.
class NodeAdodbFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void readsEveryRowExactly();

private:
    // Holds the unpacked package for the test's lifetime; m_file points inside it.
    QTemporaryDir m_dir;
    QString m_file;
};

void NodeAdodbFileTest::initTestCase()
{
    QProcess npm;
    npm.setWorkingDirectory(m_dir.path());
    npm.start(QStringLiteral("npm"),
              {QStringLiteral("pack"), QStringLiteral("node-adodb@5.0.3"), QStringLiteral("--silent")});
    // Three minutes allow for a slow registry; on timeout or a failed exit the process is killed
    // and waited for before skipping, so no npm child outlives the test.
    if (!npm.waitForFinished(180000) || npm.exitStatus() != QProcess::NormalExit || npm.exitCode() != 0) {
        npm.kill();
        npm.waitForFinished();
        QSKIP(qPrintable(
            QStringLiteral("node-adodb 5.0.3 could not be fetched with npm (no npm or no registry): %1")
                .arg(QString::fromLocal8Bit(npm.readAllStandardError()).trimmed() + npm.errorString())));
    }
    QProcess tar;
    tar.setWorkingDirectory(m_dir.path());
    // Only the example database is extracted from the tarball that npm pack leaves in the folder.
    tar.start(QStringLiteral("tar"), {QStringLiteral("xzf"), QStringLiteral("node-adodb-5.0.3.tgz"),
                                      QStringLiteral("package/examples/node-adodb.mdb")});
    QVERIFY(tar.waitForFinished(60000) && tar.exitCode() == 0);
    m_file = m_dir.filePath(QStringLiteral("package/examples/node-adodb.mdb"));
    QCOMPARE(AccessFile::signatureOf(m_file), AccessFile::Signature::Jet4);
}

void NodeAdodbFileTest::readsEveryRowExactly()
{
    AccessFile file(m_file);
    // table gives an opaque entry for the named table, null when it is absent; AccessTable needs
    // the open file alongside it.
    void* entry = file.table("Users");
    QVERIFY(entry);
    AccessTable users(file, entry);
    QStringList columns;
    for (const AccessTable::Column& c : users.columns())
        columns << QStringLiteral("%1:%2").arg(QString::fromStdString(c.name),
                                               QLatin1String(AccessTable::typeName(c.type)));
    QStringList got;
    // read calls the lambda once per row with values in column order, and each row becomes one
    // pipe-joined line.
    users.read([&](const std::vector<AccessValue>& values) {
        QStringList cells;
        for (const AccessValue& v : values) {
            switch (v.kind) {
            case AccessValue::Kind::Null:
                cells << QStringLiteral("NULL");
                break;
            case AccessValue::Kind::Integer:
                cells << QString::number(v.integer);
                break;
            case AccessValue::Kind::Real:
                // Seventeen significant digits expose any lost bits in a real value.
                cells << QString::number(v.real, 'g', 17);
                break;
            case AccessValue::Kind::Text:
            // Binary values are rendered from the same text member as Text.
            case AccessValue::Kind::Binary:
                cells << QString::fromStdString(v.text);
                break;
            case AccessValue::Kind::Date:
                cells << QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", v.moment.year, v.moment.month,
                                           v.moment.day, v.moment.hour, v.moment.minute, v.moment.second);
                break;
            }
        }
        got << cells.join(QLatin1Char('|'));
    });
    // Every row the table declares must have been read, with none skipped.
    QCOMPARE(users.rowsRead(), users.declaredRows());
    QCOMPARE(columns, (QStringList{"UserId:Long", "UserName:Text", "UserSex:Text", "UserBirthday:Date/Time",
                                   "UserMarried:Yes/No"}));
    // The third row checks that non-Latin text in the file comes out as the right Unicode
    // characters.
    QCOMPARE(got,
             (QStringList{"1|Nuintun|Male|1989-01-25T00:00:00|1", "2|Angela|Female|1988-12-18T00:00:00|0",
                          QStringLiteral("3|\u5f20\u4e09|\u7537|1986-12-18T00:00:00|1")}));
}

QTEST_GUILESS_MAIN(NodeAdodbFileTest)
#include "NodeAdodbFileTest.moc"
