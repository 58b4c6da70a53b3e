#include "TestCellar.h"

#include "CellarSchema.h"
#include "DataSetError.h"
#include "Database.h"
#include "PgTestServer.h"
#include "ServerSchema.h"

bool TestCellar::onServer()
{
    return qEnvironmentVariable("SORVENA_TEST_ENGINE")
               .compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0;
}

TestCellar::TestCellar()
{
    try {
        if (onServer()) {
            PgTestServer& server = sharedPgTestServer();
            if (!server.error().isEmpty()) {
                m_error = server.error();
                return;
            }
            // One new cellar made the long way, the others copied from it by the server: a test that
            // makes a cellar for each of its cases would spend most of its time making them.
            static QString made;
            if (made.isEmpty()) {
                const QString first = server.createDatabase();
                Database db;
                db.setServer(first);
                db.setExpectCellar(false);
                db.open();
                ServerSchema::create(db);
                db.close();
                made = first.section(QStringLiteral("dbname="), 1).section(QLatin1Char(' '), 0, 0);
            }
            m_location = server.createDatabase(made);
        } else {
            m_dir = std::make_unique<QTemporaryDir>();
            m_location = m_dir->filePath(CellarSchema::fileName());
            CellarSchema::createDatabase(m_location);
        }
    } catch (const DataSetError& e) {
        m_error = e.message();
    }
}

std::unique_ptr<Database> TestCellar::connect() const
{
    auto db = std::make_unique<Database>();
    if (onServer())
        db->setServer(m_location);
    else
        db->setFileName(m_location);
    db->open();
    return db;
}
