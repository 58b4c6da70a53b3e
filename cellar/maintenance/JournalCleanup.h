#pragma once

#include <QDate>

class CellarData;

// Deletes every journal row up to and including a day: one statement in one transaction, so that
// either every such row goes or, on an error, every row stays. The journal set is read again after.
class JournalCleanup
{
public:
    // Returns the number of rows deleted. Throws DataSetError with nothing deleted.
    static int run(CellarData& data, const QDate& lastDay);
    // How many rows run() would delete now.
    static int count(CellarData& data, const QDate& lastDay);
};
