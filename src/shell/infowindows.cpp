#include "shell/infowindows.h"

#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/preferenceswindow.h"

namespace shell {

QWidget* helpWindow() { return HelpWindow::instance(); }
QWidget* aboutWindow() { return AboutWindow::instance(); }
QWidget* preferencesWindow() { return PreferencesWindow::instance(); }
QWidget* indexWindow() { return IndexWindow::instance(); }

void closeInfoWindows() {
    delete HelpWindow::live();
    delete AboutWindow::live();
    delete PreferencesWindow::live();
    delete IndexWindow::live();
}

} // namespace shell
