#include "ProgramEntry.h"
#include "ReadyNotice.h"
#include "ErrorHandler.h"

#include "SystemDesktop.h"
#include "SingleInstance.h"
#include "SorvenaApplication.h"
#include "TMainForm.h"
#include "TManutenzioneForm.h"
#include "TSelezioneForm.h"
#include "TSplashForm.h"
#include "TfrmInOut.h"
#include "TfrmInfo.h"
#include "TfrmSorvena.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QIcon>
#include <QTimer>
#include <csignal>
#include <memory>

namespace {
volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void requestStop(int)
{
    g_stopRequested = 1;
}
} // namespace

ProgramEntry::Windows::Windows() = default;
ProgramEntry::Windows::~Windows() = default;

bool ProgramEntry::startUp(TMainForm& main, TSplashForm* splash, Windows& windows)
{
    if (!main.FormCreate(splash))
        return false;
    makeWindows(main, windows);
    // After a change of language the windows are made again in it.
    main.setWindowRemaker([&main, &windows] { makeWindows(main, windows); });
    // The wines ready to drink, when this workstation asked to be told at start-up: once the main
    // window is up, over it rather than over the splash.
    QTimer::singleShot(0, &main, [&main] {
        ErrorHandler::guard(main.mymsg(), [&main] {
            CellarData& cellar = main.data();
            ReadyNotice::tellIfWanted(cellar.DB(), cellar.clock().now().date(), QStringLiteral("form.ini"),
                                      main.mymsg(), [&main](const QString& text) { return main.traduci(text); });
        });
    });
    return true;
}

void ProgramEntry::makeWindows(TMainForm& main, Windows& windows)
{
    // What the card window shows is kept while the program runs.
    QString search;
    QuickFilter::Kind quick = QuickFilter::Kind::None;
    if (windows.schede) {
        search = windows.schede->searchText();
        quick = windows.schede->quickFilter();
    }
    // The old ones go first: a window leaving takes its readers off the shared card filter.
    main.setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
    windows.inout.reset();
    windows.info.reset();
    windows.manutenzione.reset();
    windows.schede.reset();
    windows.selezione.reset();
    CellarData& data = main.data();
    windows.selezione = std::make_unique<TSelezioneForm>(data, &main);
    windows.schede = std::make_unique<TfrmSorvena>(data, &main);
    windows.schede->showQuickFilter(quick);
    windows.schede->setSearchText(search);
    windows.manutenzione = std::make_unique<TManutenzioneForm>(data, &main);
    windows.info = std::make_unique<TfrmInfo>([&main](const QString& text) { return main.traduci(text); },
                                              main.siteAddress(), SystemDesktop::instance(), &main);
    windows.inout = std::make_unique<TfrmInOut>(data, &main);
    main.setWindows(windows.selezione.get(), windows.schede.get(), windows.manutenzione.get(),
                    windows.info.get(), windows.inout.get());
}

void ProgramEntry::stop(TMainForm& main, Windows& windows)
{
    // Nobody answers at logout: no further message or question, a card being edited is stored when it
    // is complete, every open window and message closes, and the main window closes as by its close
    // box (placement saved, cellar closed, marker removed).
    Mymsg::setStopping(true);
    if (windows.schede)
        windows.schede->closeForStop();
    // Innermost first; a window that refuses to go is left to the event loops' exit below.
    for (int i = 0; i < 32; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (modal->isVisible())
            modal->hide();
    }
    // Not yet shown: the start-up itself ends, and nothing of a window that never was is saved.
    if (main.isVisible())
        main.close();
    // Every nested event loop ends, not only the outer one; quit() could be refused by a window.
    QCoreApplication::exit(0);
}

int ProgramEntry::run(int& argc, char** argv)
{
    SorvenaApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/pictures/icon.png")));
    SingleInstance single(SingleInstance::keyForThisProgram());
    // A second copy hands over to the first before it looks at any file.
    if (!single.claim(QDir::currentPath()))
        return 0;

    // Ending by signal closes like the close button: placement saved, database closed, marker removed.
    // Caught from here on: a signal during the start-up closes its message boxes and ends the program
    // once the event loop runs.
    std::signal(SIGTERM, requestStop);
    std::signal(SIGINT, requestStop);

    TSplashForm splash;
    TMainForm main;
    QObject::connect(&single, &SingleInstance::raiseRequested, &main, [&main](const QString& folder) {
        main.bringToFront();
        // Told once the request is handled, not from inside the socket's own signal.
        QTimer::singleShot(0, &main, [&main, folder] { main.anotherStart(folder); });
    });
    QTimer stopWatch;
    ProgramEntry::Windows windows;
    // Runs again at every tick once asked: a stop during the start-up ends the event loop that follows.
    QObject::connect(&stopWatch, &QTimer::timeout, &main, [&main, &windows] {
        if (g_stopRequested)
            stop(main, windows);
    });
    stopWatch.start(200);
    if (!startUp(main, &splash, windows)) {
        main.data().disconnect();
        // A start-up question left unanswered by a stop request is no failure.
        return g_stopRequested ? 0 : 1;
    }

    splash.hideSplash();

    main.restorePlacement();
    main.show();
    const int status = app.exec();
    main.setWindows(nullptr, nullptr, nullptr, nullptr, nullptr);
    return status;
}
