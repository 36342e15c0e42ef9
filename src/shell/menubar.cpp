/*
 * Builds one set of menus and actions for the whole program and lets each window show it in a bar
 * of its own. The constructor makes the menus; triggering an action calls run, which looks up a
 * handler by the action's name. Handlers are bound separately through addHandler, so the menus can
 * exist before the code they call.
 */
#include "shell/menubar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace shell {

namespace {
MenuBar*& slot() {
    static MenuBar* bar = nullptr;
    return bar;
}
} // namespace

MenuBar* MenuBar::instance() {
    if (!slot())
        slot() = new MenuBar;
    return slot();
}

void MenuBar::resetForTests() {
    // The actions and handlers go with the object: pointers got from item or menu are dead
    // afterwards, and the next instance needs its handlers added again.
    delete slot();
    slot() = nullptr;
}

MenuBar::MenuBar() {
    createFileMenu();
    createGoMenu();
    createHelpMenu();
}

QMenu* MenuBar::addMenu(const QString& name, const QString& caption) {
    auto* m = new QMenu(caption);
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    m_menus[name] = m;
    // A QMenu takes only a widget as parent, so the menus are deleted by hand when this object
    // goes. destroyed is emitted after m_menus is already gone, so the lambda holds m itself.
    connect(this, &QObject::destroyed, m, [m] { delete m; });
    return m;
}

QAction* MenuBar::addItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                           int role) {
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    // The role arrives as an int because the header only forward declares QAction and cannot name
    // its enum.
    a->setMenuRole(QAction::MenuRole(role));
    if (!shortcut.isEmpty()) {
        // "Cmd" is the platform's command key: Ctrl here.
        a->setShortcut(QKeySequence(shortcut));
        // The shortcuts work whichever of the program's windows is in front.
        a->setShortcutContext(Qt::ApplicationShortcut);
    }
    a->setEnabled(true);
    connect(a, &QAction::triggered, this, [this, name] { run(name); });
    menu->addAction(a);
    m_items[name] = a;
    // m_items sorts by name, so the order of creation is kept here for itemNames.
    m_order << name;
    return a;
}

void MenuBar::createFileMenu() {
    QMenu* m = addMenu(QStringLiteral("FileMenu"), QStringLiteral("&File"));
    addItem(m, QStringLiteral("FilePrint"), QStringLiteral("Print"), QStringLiteral("Ctrl+P"), QAction::NoRole);
    addItem(m, QStringLiteral("FileQuit"), QStringLiteral("&Quit"), QStringLiteral("Ctrl+Q"), QAction::QuitRole);
}

void MenuBar::createGoMenu() {
    QMenu* m = addMenu(QStringLiteral("GoMenu"), QStringLiteral("Go to Page"));
    for (int n = 10; n <= 90; n += 10)
        addItem(m, QStringLiteral("Go%1").arg(n), QString::number(n), QString(), QAction::NoRole);
}

void MenuBar::createHelpMenu() {
    QMenu* m = addMenu(QStringLiteral("HelpMenu"), QStringLiteral("Help"));
    addItem(m, QStringLiteral("HelpIndex"), QStringLiteral("Index of Dot to Dot Puzzles"), QString(), QAction::NoRole);
    addItem(m, QStringLiteral("HelpHelp"), QStringLiteral("Velk Dot to Dot Help"), QStringLiteral("Ctrl+H"),
            QAction::NoRole);
    addItem(m, QStringLiteral("HelpAbout"), QStringLiteral("&About Velk Dot to Dot"), QString(), QAction::AboutRole);
    addItem(m, QStringLiteral("HelpPreferences"), QStringLiteral("Preferences..."), QStringLiteral("Ctrl+,"),
            QAction::PreferencesRole);
}

QAction* MenuBar::item(const QString& name) const {
    auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

QMenu* MenuBar::menu(const QString& name) const {
    auto it = m_menus.find(name);
    return it == m_menus.end() ? nullptr : it->second;
}

QStringList MenuBar::itemNames() const { return m_order; }

QMenuBar* MenuBar::attachTo(QMainWindow* window) {
    auto* bar = new QMenuBar(window);
    // These names must match those given to addMenu, as menu returns null for others. A QMenuBar
    // does not own the menus added to it, so they survive the window.
    for (const char* name : {"FileMenu", "GoMenu", "HelpMenu"})
        bar->addMenu(menu(QLatin1String(name)));
    window->setMenuBar(bar);
    return bar;
}

void MenuBar::addHandler(const QString& name, std::function<bool()> handler) {
    m_handlers[name] = std::move(handler);
}

void MenuBar::run(const QString& name) {
    // An item with no handler, or an empty one, does nothing; calling an empty function would
    // throw. The handler's result is dropped.
    auto it = m_handlers.find(name);
    if (it != m_handlers.end() && it->second)
        it->second();
}

} // namespace shell
