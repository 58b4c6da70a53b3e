#pragma once

#include <QString>
#include <functional>

class Mymsg;

// The program's general error handler: a command or start-up step that raises an error stops where
// the error arose and its text is shown in the standard error box.
class ErrorHandler
{
public:
    using Words = std::function<QString(const QString&)>;

    // Runs the step; returns false when it raised an error (already shown).
    static bool guard(Mymsg& msg, const std::function<void()>& step);
    // Shows the text of the exception being handled; call from inside a catch block.
    static void showCurrent(Mymsg& msg);

    // What a database error says to the user (the main window names its cellar and translates);
    // without it the error's own text is shown. Cleared with an empty function.
    static void setStorageWords(Words words);
};
