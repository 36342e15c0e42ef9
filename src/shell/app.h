// The application object: start-up, the open event and the application's menu
// commands.
#pragma once

#include <QObject>

namespace shell {

class App : public QObject {
    Q_OBJECT
public:
    App();
    ~App() override;

    // Start-up: the menu bar, the menu handlers, then the open event (which
    // opens page 1), then the default window.
    void startup();

    void Event_Open();
    void Event_EnableMenuItems();
    bool mMacSystemRequirementMet();
    void mSetFont();
    void mSetGlobals();

    bool _HelpPreferences_Action();
    bool _HelpHelp_Action();
    bool _HelpAbout_Action();
    bool _wIndex_Action();
    bool goToPage(int n); // _Go10_Action .. _Go90_Action

    // The version message, with the product web page address.
    static QString versionMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void _ApplicationAddMenuHandlers();
    void _MakeDefaultView();
};

// The registered application object, or null.
App* app();

// Closes every window and forgets what the run holds (shared state, menu bar,
// resources), so that a test or benchmark can start the program again.
void resetRun();

// The page window that Print serves: the front window when it is a page window.
class QWidget* frontPageWindow();

} // namespace shell
