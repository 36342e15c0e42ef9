// The application object: start-up, the program's menus and the commands they run.
#pragma once

#include "page/infobox.h"
#include "shell/infowindows.h"
#include "shell/pageregistry.h"

#include <QList>
#include <QObject>
#include <memory>

class QAction;
class QMainWindow;
class QMenu;

namespace shell {

class App : public QObject {
    Q_OBJECT
public:
    // The menus exist before any window: every page window shows them.
    App();
    ~App() override;

    // Start-up: the window icon, then the book opens on page 1.
    void startup();

    // Gives a window a menu bar of its own that shows the program's menus. One
    // set of menus and actions serves every window, so the shortcuts work
    // whichever of them is in front.
    void addMenuBar(QMainWindow* window) const;

    // The open pages, by number.
    PageRegistry& pages() { return m_pages; }
    // The small boxes the pages open.
    page::InfoBoxes& boxes() { return m_boxes; }
    // The windows of the Help menu.
    InfoWindows& infoWindows() { return m_infoWindows; }

    // The version message, with the product web page address.
    static QString versionMessage();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void print();
    void goToPage(int page);
    void showIndex();
    void showHelp();
    void showAbout();
    void showPreferences();
    // Runs before a menu shows and before a shortcut is matched.
    void enableCommands();

private:
    void createActions();
    void createMenus();
    // The system check, the font, the first page and the sounds.
    void openBook();
    bool systemRequirementMet();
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

    // Built before the pages and gone after them: the pages open the boxes.
    page::InfoBoxes m_boxes;
    PageRegistry m_pages;
    InfoWindows m_infoWindows;
};

} // namespace shell
