#pragma once

#include <QString>

class Messenger;

// A cellar of the Windows version 4 is an Access file under the name "sorvena.mdb". Before the
// database is opened, the program says so and offers to convert it where it lies: the original is
// kept as "sorvena_access.mdb" and the new cellar takes the name only when the conversion succeeded.
class AccessConversionOffer
{
public:
    explicit AccessConversionOffer(Messenger& messenger) : m_messenger(messenger) {}

    // folder ends in "/"; true when the cellar there was converted. Any other case leaves the files
    // as they were, and the start-up goes on to report what it finds.
    bool run(const QString& folder);

private:
    Messenger& m_messenger;
};
