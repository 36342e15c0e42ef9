// The program's one menu bar: File, Go to Page and Help. One set of menus and
// items serves every window; each window shows it in a bar of its own.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <map>

class QAction;
class QMainWindow;
class QMenu;
class QMenuBar;

namespace shell {

class MenuBar : public QObject {
    Q_OBJECT
public:
    // The one menu bar, built on the first call.
    static MenuBar* instance();
    // Forgets the bar (a fresh run, for tests).
    static void resetForTests();

    QAction* item(const QString& name) const;
    QMenu* menu(const QString& name) const;
    QStringList itemNames() const;
    // Gives a window a bar of its own that shows these menus.
    QMenuBar* attachTo(QMainWindow* window);

    // Binds an item name to a handler; choosing the item runs it.
    void addHandler(const QString& name, std::function<bool()> handler);

private:
    MenuBar();
    void createFileMenu();
    void createGoMenu();
    void createHelpMenu();
    QMenu* addMenu(const QString& name, const QString& caption);
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                     int role);
    void run(const QString& name);

    std::map<QString, QMenu*> m_menus;
    std::map<QString, QAction*> m_items;
    QStringList m_order;
    std::map<QString, std::function<bool()>> m_handlers;
};

} // namespace shell
