#pragma once

#include <QString>

// The program's message box as the rules see it: a warning with OK, or a Yes/No question.
// Texts arrive translated. The windows answer with real dialogs, tests with scripted answers.
class Messenger
{
public:
    virtual ~Messenger() = default;
    virtual void warning(const QString& text) = 0;
    virtual bool question(const QString& text) = 0;
    // A question whose careless answer would lose work: Enter means No.
    virtual bool questionDefaultNo(const QString& text) { return question(text); }
};
