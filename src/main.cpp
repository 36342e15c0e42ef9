#include "realdevices.h"
#include "shell/app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    shell::App::setApplicationNames();
    shell::App app(realDevices());
    // A run refused at start-up ends there, before the event loop begins.
    if (!app.startup())
        return 1;
    return QApplication::exec();
}
