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
            m_location = server.createDatabase();
            Database db;
            db.setServer(m_location);
            db.setExpectCellar(false);
            db.open();
            ServerSchema::create(db);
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
