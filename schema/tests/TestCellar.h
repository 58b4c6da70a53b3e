#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

class Database;

// A new cellar for a test, on the engine the test runs against: a cellar file in a temporary folder,
// or (with SORVENA_TEST_ENGINE=PostgreSQL, as the server runs of the storage tests are registered) a
// new database on the private test server. Tests that run on both write their SQL with double-quoted
// names, which both engines read alike.
class TestCellar
{
public:
    TestCellar();

    static bool onServer();
    // False (with the reason in error()) when the cellar could not be made.
    bool isValid() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    // A new connection to the cellar, open.
    std::unique_ptr<Database> connect() const;
    // The cellar file's path, or the server's connection text.
    const QString& location() const { return m_location; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_location;
    QString m_error;
};
