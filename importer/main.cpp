/*
 * Starts the Qt application named Importazione and runs the Tfrm_trasf window until it closes.
 */
#include "Tfrm_trasf.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Importazione"));
    Tfrm_trasf window;
    window.show();
    return QApplication::exec();
}
