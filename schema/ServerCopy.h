#pragma once

#include <QString>

class Database;

// Moves a cellar between a cellar file and a server database, the five tables and the side tables
// beside them (reasons, "drink from" days, stock-takes, orders, delivered prints) with their IDs, in
// one transaction on the receiving side: a failure leaves it as it was.
class ServerCopy
{
public:
    struct Counts
    {
        qint64 cards = 0;
        qint64 journal = 0;
    };

    // The file's rows onto the server (the cellar's tables are made there when missing). Refused when
    // the server's cards or journal hold rows, unless append: then the file's cards and journal rows
    // are added under new IDs and the server's configuration, prints, sort choices and side tables
    // stay (the file's side rows name IDs the added rows no longer have, and are not copied).
    static Counts toServer(Database& file, Database& server, bool append);
    // A new cellar file at filePath (never over an existing one) holding the server's rows.
    static Counts fromServer(Database& server, const QString& filePath);
};
