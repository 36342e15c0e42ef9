#include "shell/infowindows.h"

#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/preferenceswindow.h"

namespace shell {

QWidget* wHelp() { return HelpWindow::wHelp(); }
QWidget* wAbout() { return AboutWindow::wAbout(); }
QWidget* wPreferences() { return PreferencesWindow::wPreferences(); }
QWidget* winIndex() { return IndexWindow::winIndex(); }

void closeInfoWindows() {
    delete HelpWindow::live();
    delete AboutWindow::live();
    delete PreferencesWindow::live();
    delete IndexWindow::live();
}

} // namespace shell
