#pragma once

// The cellar program from start to end: single copy, splash, main window and its start-up, the other
// windows in their order, the event loop.
class ProgramEntry
{
public:
    static int run(int& argc, char** argv);
};
