#pragma once

#include "Housekeeping.h"

#include <QString>

// What went wrong in a step of the housekeeping, thrown up to the step's caller, which puts it in its
// report: the problem, the file it is about and the engine's or the system's own words.
struct HousekeepingFailure
{
    Housekeeping::Problem problem;
    QString file;
    QString detail;

    void into(Housekeeping::Report& report) const;

    // The problem an engine result code or a system error number stands for.
    static Housekeeping::Problem fromEngine(int rc);
    static Housekeeping::Problem fromSystem(int error);
    // Throws the failure errno stands for, about file.
    [[noreturn]] static void raiseSystem(const QString& file);
};
