#pragma once

#include "DataSetError.h"
#include "Messenger.h"

#include <QString>
#include <exception>
#include <functional>

// Every handler a window's controls run ends here: an error of the database is told through the
// messenger and the handler stops, rather than running on through the event loop and ending the
// program. True when the step ran to its end.
inline bool runGuarded(Messenger* messenger, const std::function<void()>& step)
{
    QString text;
    try {
        step();
        return true;
    } catch (const DataSetError& e) {
        text = e.message();
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    }
    if (messenger)
        messenger->warning(text);
    return false;
}
