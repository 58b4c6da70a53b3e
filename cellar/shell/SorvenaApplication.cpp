/*
 * Every event dispatch runs inside a try block; an exception that escapes is shown over the active
 * window, and the event is reported as unhandled.
 */
#include "SorvenaApplication.h"

#include "ErrorHandler.h"
#include "Mymsg.h"

SorvenaApplication::SorvenaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool SorvenaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Mymsg msg(activeWindow());
        ErrorHandler::showCurrent(msg);
        return false;
    }
}
