#pragma once

#include <QtGlobal>

#include <functional>

// Where long work says how far it has got and learns whether the user wants it stopped. Free of
// widgets, so the logic that calls it runs alike under a window, on the command line and in tests: a
// progress window answers in the program, nothing (no sink) elsewhere.
class ProgressSink
{
public:
    virtual ~ProgressSink() = default;

    // done of total steps, total 0 when the end is not known; called now and then, not for every row.
    // False once the user asked to stop: the work then leaves everything as it was.
    virtual bool step(qint64 done, qint64 total) = 0;

    // The same, for the hooks that take a function.
    std::function<bool(qint64, qint64)> callback()
    {
        return [this](qint64 done, qint64 total) { return step(done, total); };
    }
};
