// The application object: it owns what the program holds for the whole run
// (the devices, the book's pages, the shared state, the open windows and the
// menus) and hands each window what it needs. Start-up, the program's menus and
// the commands they run are here.
#pragma once

#include "page/devices.h"
#include "page/infobox.h"
#include "page/pagesource.h"
#include "shell/infowindows.h"
#include "shell/pageregistry.h"
#include "state/sharedstate.h"

#include <QList>
#include <QObject>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;
class QWidget;

namespace shell {

class App : public QObject {
    Q_OBJECT
public:
    // The menus exist before any window: every page window shows them. The
    // program runs on devices, from the bundle its executable path
    // lies in; book holds the pages' puzzles.
    explicit App(page::Devices devices, page::PageSource book = page::PageSource());
    ~App() override;

    // Start-up: the window icon, then the book opens on page 1. False when the
    // run ended before it began (see runEnded).
    bool startup();

    // Gives a page window a menu bar of its own that shows the program's menus.
    // One set of menus and actions serves every window, so the commands and
    // their shortcuts work whichever of them is in front.
    void addMenuBar(QMainWindow* window) const;
    // A new menu bar of the window's own that shows the program's menus: the
    // Help menu's windows show it above their content.
    QMenuBar* newMenuBar(QWidget* window) const;

    // The state every window shares.
    state::SharedState& state() { return m_state; }
    // The open pages, by number.
    PageRegistry& pages() { return m_pages; }
    // The small boxes the pages open.
    page::InfoBoxes& boxes() { return m_boxes; }
    // The windows of the Help menu.
    InfoWindows& infoWindows() { return m_infoWindows; }

    // The version message, with the product web page address.
    static QString versionMessage();

    // The names the desktop knows the program by, set before any window: the
    // application's name, which an X11 window carries as its class, and the
    // name of the program's desktop entry. The entry names that class in turn,
    // so that a desktop ties each window to the entry and its icon.
    static void setApplicationNames();

signals:
    // The program cannot go on: every window has closed, and the event loop
    // is told to end with this status.
    void runEnded(int exitCode);

private slots:
    void print();
    void goToPage(int page);
    void showIndex();
    void showHelp();
    void showAbout();
    void showPreferences();
    // Sets the application's commands enabled or not, as the run stands:
    // before a menu shows, and whenever what they depend on changes, so that
    // a shortcut finds its command as its menu would show it.
    void enableCommands();
    // A page cannot go on: the message, then the end of the run.
    void stopOnFatalError(const QString& message);

private:
    void createActions();
    void createMenus();
    // The system check, the font, the first page and the sounds.
    void openBook();
    bool systemRequirementMet();
    void endRun(int exitCode);
    void setDefaultFont();
    void setInitialState();

    QAction* m_printAct = nullptr;
    QAction* m_quitAct = nullptr;
    QList<QAction*> m_goToPageActs;
    QAction* m_indexAct = nullptr;
    QAction* m_helpAct = nullptr;
    QAction* m_aboutAct = nullptr;
    QAction* m_preferencesAct = nullptr;
    // The commands the application itself serves: all but Print, which belongs
    // to the page in front, and Quit, which belongs to the platform.
    QList<QAction*> m_commands;

    // Menus have no parent widget: each window's bar shows the same three.
    std::unique_ptr<QMenu> m_fileMenu;
    std::unique_ptr<QMenu> m_goMenu;
    std::unique_ptr<QMenu> m_helpMenu;

    // Declared in the order they are needed: each is built before, and gone
    // after, the ones that use it.
    const page::Devices m_devices;
    const page::PageSource m_book;
    state::SharedState m_state;
    bool m_runEnded = false;
    // The pages open the boxes.
    page::InfoBoxes m_boxes;
    PageRegistry m_pages;
    InfoWindows m_infoWindows;
};

} // namespace shell
