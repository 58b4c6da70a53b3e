#pragma once

#include "Messenger.h"

#include <QList>
#include <QStringList>

// The message box of a window's test: records every text shown, and answers the questions with the
// answers queued, in order, then with answer.
class ScriptedMessenger : public Messenger
{
public:
    explicit ScriptedMessenger(bool answer = true) : answer(answer) {}

    void warning(const QString& text) override { shown << text; }
    bool question(const QString& text) override
    {
        shown << text;
        return answers.isEmpty() ? answer : answers.takeFirst();
    }

    QStringList shown;
    QList<bool> answers;
    bool answer;
};
