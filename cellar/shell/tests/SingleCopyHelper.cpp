// Stands in for the cellar program in the single-copy test: "first" when it holds the name (then
// "raised FOLDER" once a later copy started in FOLDER asked it to come forward), "second" when another
// copy holds it.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    SingleInstance single(args.at(1));
    if (!single.claim(QDir::currentPath())) {
        std::puts("second");
        return 0;
    }
    std::puts("first");
    std::fflush(stdout);
    QObject::connect(&single, &SingleInstance::raiseRequested, &app, [](const QString& folder) {
        std::printf("raised %s\n", folder.toLocal8Bit().constData());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    // Never outlive the test that started it.
    QTimer::singleShot(120000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
