#pragma once

#include "VolgaWriter.h"

// Small tables shared by the reader's tests, the seed corpus and the dump tests.
class VolgaSampleTables
{
public:
    // Fields SI l, IN i, LI e, BO b, FL f, CU c, DA d, TI v, DT t, AU a, TX (inline text 10), ST ("s" 40),
    // BL o, ME m, FM r, GR g. Record 1 holds a value in each; record 2 zeros and empty texts, which the
    // writer leaves out, and GR null. AU counts 1 and 2.
    static VolgaWriter everyKind();
};
