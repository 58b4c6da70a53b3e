/*
 * Runs steps and shows whatever they throw in the error box; database errors pass through words
 * set once for the whole program.
 */
#include "ErrorHandler.h"

#include "DataSetError.h"
#include "Mymsg.h"

#include <exception>

namespace {
ErrorHandler::Words& storageWords()
{
    static ErrorHandler::Words words;
    return words;
}
} // namespace

void ErrorHandler::setStorageWords(Words words)
{
    storageWords() = std::move(words);
}

bool ErrorHandler::guard(Mymsg& msg, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (...) {
        showCurrent(msg);
        return false;
    }
}

void ErrorHandler::showCurrent(Mymsg& msg)
{
    try {
        // Rethrowing the active exception sorts it by type; with none active the program
        // terminates.
        throw;
    } catch (const DataSetError& e) {
        // Without storage words the error's own message is shown.
        msg.error(storageWords() ? storageWords()(e.message()) : e.message());
    } catch (const std::exception& e) {
        msg.error(QString::fromUtf8(e.what()));
    } catch (...) {
        msg.error(QStringLiteral("Unexpected error."));
    }
}
