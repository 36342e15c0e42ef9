#include "platform/services.h"
#include "shell/app.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velk Dottaroo"));
    platform::installRealServices();
    shell::App app;
    app.startup();
    return QApplication::exec();
}
