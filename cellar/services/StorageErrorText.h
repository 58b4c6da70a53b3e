#pragma once

#include <QString>
#include <functional>

// The words for an error of the database that a user can meet in any window or in sorvena-tool: the
// file, what is wrong and what to do (from the language file), then the engine's own words for
// support. One place, so that every caller tells the same failure the same way.
class StorageErrorText
{
public:
    using Translate = std::function<QString(const QString&)>;

    // The key whose entry says what is wrong and what to do; empty for a text that is not a storage
    // failure the user can act on (it is then shown as it stands).
    static QString key(const QString& engineText);
    // file, a blank line, the translated entry, then the engine's text in brackets; the engine's text
    // alone when key() has nothing for it.
    static QString text(const QString& file, const QString& engineText, const Translate& traduci);
};
