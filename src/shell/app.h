// The application object: start-up and the application's menu commands.
#pragma once

#include <QObject>

namespace shell {

class App : public QObject {
    Q_OBJECT
public:
    // Start-up: the window icon, the menu bar and its commands, then the book
    // opens on page 1.
    void startup();

    // The version message, with the product web page address.
    static QString versionMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void connectMenuCommands();
    // The system check, the font, the first page and the sounds.
    void openBook();
    // Runs before a menu shows and before a shortcut is matched.
    void enableMenuItems();
    bool systemRequirementMet();
    void setDefaultFont();
    void setInitialState();

    bool showPreferences();
    bool showHelp();
    bool showAbout();
    bool showIndex();
    bool goToPage(int n);
};

// Closes every window and forgets what the run holds (shared state, menu bar,
// resources), so that a test or benchmark can start the program again.
void resetRun();

// The page window that Print serves: the front window when it is a page window.
class QWidget* frontPageWindow();

} // namespace shell
