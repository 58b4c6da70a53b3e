#pragma once

#include <memory>

class TMainForm;
class TManutenzioneForm;
class TSelezioneForm;
class TSplashForm;
class TfrmInOut;
class TfrmInfo;
class TfrmSorvena;

// The cellar program from start to end: single copy, splash, main window and its start-up, the other
// windows in their order, the event loop.
class ProgramEntry
{
public:
    static int run(int& argc, char** argv);

    // The windows created after the main window, in the order of start-up.
    struct Windows
    {
        Windows();
        ~Windows();
        std::unique_ptr<TSelezioneForm> selezione;
        std::unique_ptr<TfrmSorvena> schede;
        std::unique_ptr<TManutenzioneForm> manutenzione;
        std::unique_ptr<TfrmInfo> info;
        std::unique_ptr<TfrmInOut> inout;
    };

    // The main window's start-up, then every other window in its order; the splash stays up. False
    // when the program cannot go on. Everything up to the event loop but the splash's wait.
    static bool startUp(TMainForm& main, TSplashForm* splash, Windows& windows);
    // Makes the other windows, in their order, in place of any made before.
    static void makeWindows(TMainForm& main, Windows& windows);
    // The program was asked to stop (SIGTERM, SIGINT): ends it within moments, asking nothing.
    static void stop(TMainForm& main, Windows& windows);
};
