#pragma once

#include <QApplication>

// The application object; its event dispatch is the last resort of the general error handler, so an
// error escaping a command is shown instead of ending the program.
class SorvenaApplication : public QApplication
{
    Q_OBJECT
public:
    SorvenaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
