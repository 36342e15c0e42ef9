#include "shell/app.h"
#include "page/devices.h"
#include "page/pagewindow.h"
#include "platform/bundlefolders.h"
#include "platform/designfaces.h"
#include "shell/aboutwindow.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/infowindows.h"
#include "shell/preferenceswindow.h"
#include "shell/pageregistry.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

namespace shell {

namespace {
void showWindow(QWidget* w) {
    if (!w)
        return;
    // A minimised window comes back too: asking for it brings it to the front.
    if (w->isMinimized())
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    w->show();
    w->raise();
    w->activateWindow();
}

QAction* newAction(QObject* owner, const QString& text, const QString& objectName,
                   const QKeySequence& shortcut = QKeySequence(), QAction::MenuRole role = QAction::NoRole) {
    auto* action = new QAction(text, owner);
    action->setObjectName(objectName);
    // An item without a role would have one guessed from its text, and could
    // move to the application menu where a platform has one.
    action->setMenuRole(role);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The shortcuts work whichever of the program's windows is in front.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    return action;
}

// The page that Print serves: the front window when it is a page window.
page::PageWindow* frontPageWindow(const PageRegistry& pages, int currentPage) {
    QWidget* active = QApplication::activeWindow();
    if (auto* w = qobject_cast<page::PageWindow*>(active))
        return w->isClosed() ? nullptr : w;
    // With no window active (as on a headless screen) the page on show is in front.
    if (!active)
        return pages.liveWindow(currentPage);
    return nullptr;
}
} // namespace

App::App(page::Devices devices, page::PageSource book)
    : m_devices(std::move(devices)), m_book(std::move(book)), m_boxes(m_devices),
      m_pages(m_state, m_book, m_devices, m_boxes, [this](QMainWindow* window) { addMenuBar(window); }),
      m_infoWindows(m_state, m_devices, [this](QWidget* window) { return newMenuBar(window); }) {
    platform::mapDesignFaces();
    const QString executable = m_devices.executablePath ? m_devices.executablePath() : QString();
    m_state.resources = std::make_shared<state::Resources>(platform::resourcesFolder(executable));
    // The picture volumes are read from the book's bundle under its own name,
    // beside the running one.
    m_state.volumeFolder = platform::bundleParentFolder(executable) +
                           QStringLiteral("/Velk Dot to Dot.app/Contents/Resources");
    connect(&m_pages, &PageRegistry::fatalError, this, &App::stopOnFatalError);
    createActions();
    createMenus();
    // The commands depend on nothing that changes during the run: they are
    // set once here, and again only when a menu is about to show.
    enableCommands();
}

App::~App() {
    // The windows go before the devices they use: closed, and their deferred
    // deletes carried out now that no event loop will. The devices (the sound
    // output among them) close after them, with the rest of the run.
    m_pages.closeAll();
    m_boxes.closeAll();
    m_infoWindows.closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void App::createActions() {
    m_printAct = newAction(this, QStringLiteral("Print"), QStringLiteral("FilePrint"),
                           QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(m_printAct, &QAction::triggered, this, &App::print);

    m_quitAct = newAction(this, QStringLiteral("&Quit"), QStringLiteral("FileQuit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                          QAction::QuitRole);
    connect(m_quitAct, &QAction::triggered, qApp, &QCoreApplication::quit);

    for (int page = 10; page <= 90; page += 10) {
        QAction* goTo = newAction(this, QString::number(page), QStringLiteral("Go%1").arg(page));
        connect(goTo, &QAction::triggered, this, [this, page] { goToPage(page); });
        m_goToPageActs << goTo;
    }

    m_indexAct = newAction(this, QStringLiteral("Index of Dot to Dot Puzzles"), QStringLiteral("HelpIndex"));
    connect(m_indexAct, &QAction::triggered, this, &App::showIndex);

    m_helpAct = newAction(this, QStringLiteral("Velk Dot to Dot Help"), QStringLiteral("HelpHelp"),
                          QKeySequence(Qt::CTRL | Qt::Key_H));
    connect(m_helpAct, &QAction::triggered, this, &App::showHelp);

    m_aboutAct = newAction(this, QStringLiteral("&About Velk Dot to Dot"), QStringLiteral("HelpAbout"), QKeySequence(),
                           QAction::AboutRole);
    connect(m_aboutAct, &QAction::triggered, this, &App::showAbout);

    m_preferencesAct = newAction(this, QStringLiteral("Preferences..."), QStringLiteral("HelpPreferences"),
                                 QKeySequence(Qt::CTRL | Qt::Key_Comma), QAction::PreferencesRole);
    connect(m_preferencesAct, &QAction::triggered, this, &App::showPreferences);

    m_commands = m_goToPageActs;
    m_commands << m_indexAct << m_helpAct << m_aboutAct << m_preferencesAct;
}

void App::createMenus() {
    m_fileMenu = std::make_unique<QMenu>(QStringLiteral("&File"));
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    m_fileMenu->addAction(m_printAct);
    m_fileMenu->addAction(m_quitAct);

    m_goMenu = std::make_unique<QMenu>(QStringLiteral("Go to Page"));
    m_goMenu->setObjectName(QStringLiteral("GoMenu"));
    m_goMenu->addActions(m_goToPageActs);

    // On a platform with an application menu, About and Preferences move there.
    m_helpMenu = std::make_unique<QMenu>(QStringLiteral("Help"));
    m_helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    m_helpMenu->addAction(m_indexAct);
    m_helpMenu->addAction(m_helpAct);
    m_helpMenu->addAction(m_aboutAct);
    m_helpMenu->addAction(m_preferencesAct);

    for (QMenu* menu : {m_fileMenu.get(), m_goMenu.get(), m_helpMenu.get()})
        connect(menu, &QMenu::aboutToShow, this, &App::enableCommands);
}

QMenuBar* App::newMenuBar(QWidget* window) const {
    auto* bar = new QMenuBar(window);
    bar->addMenu(m_fileMenu.get());
    bar->addMenu(m_goMenu.get());
    bar->addMenu(m_helpMenu.get());
    return bar;
}

void App::addMenuBar(QMainWindow* window) const {
    window->setMenuBar(newMenuBar(window));
}

bool App::startup() {
    // Every window shows the program's own icon in the desktop's title bars and task switcher.
    if (auto icon = m_state.resources->programIcon())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    openBook();
    return !m_runEnded;
}

QString App::versionMessage() {
    return QStringLiteral("This version of this program requires Mac OS X 10.7 or higher.  Visit the program home "
                          "page at ") +
           QStringLiteral(VELK_HOME_PAGE) + QStringLiteral(" for information about other versions.");
}

void App::setApplicationNames() {
    QApplication::setApplicationName(QStringLiteral("Velk Dottaroo"));
    QGuiApplication::setDesktopFileName(QStringLiteral("velk-dottaroo"));
}

bool App::systemRequirementMet() {
    std::optional<int> version = m_devices.systemVersion ? m_devices.systemVersion() : std::nullopt;
    if (!version)
        return true;
    if (*version < 0x1070) {
        m_devices.messageBox(QApplication::activeWindow(), versionMessage());
        return false;
    }
    return true;
}

void App::setDefaultFont() {
    m_state.fontFamily = platform::kDesignFace;
    m_state.fontSize = 12;
}

void App::openBook() {
    if (!systemRequirementMet()) {
        // A refused system is a failure: the run ends with a non-zero status.
        endRun(1);
        return;
    }
    setDefaultFont();
    setInitialState();
}

void App::setInitialState() {
    m_state.printingEnabled = false;
    m_state.soundOn = true;
    m_state.currentPage = 1;
    m_pages.openPage(1);
    if (m_runEnded)
        return;
    m_state.tonePerColour = true;
    m_state.useRandomInstrument = false;
    m_state.useRandomTone = false;
    m_state.speechAvailable = true;
    m_state.chime = m_state.resources->chimeSound();
    m_state.pageForwardSound = m_state.resources->pageForwardSound();
    m_state.randomPageSound = m_state.resources->randomPageSound();
    m_state.pageBackSound = m_state.resources->pageBackSound();
}

void App::stopOnFatalError(const QString& message) {
    if (m_runEnded)
        return;
    m_devices.messageBox(QApplication::activeWindow(), message);
    endRun(1);
}

void App::endRun(int exitCode) {
    m_runEnded = true;
    // Nothing stays on the screen to take input while the event loop ends.
    m_pages.closeAll();
    m_boxes.closeAll();
    m_infoWindows.closeAll();
    emit runEnded(exitCode);
    QCoreApplication::exit(exitCode);
}

void App::enableCommands() {
    // The application's own commands only: Print and Quit stay as they are.
    for (QAction* command : std::as_const(m_commands))
        command->setEnabled(true);
}

void App::print() {
    // The page in front prints itself; with any other window in front Print does nothing.
    if (page::PageWindow* w = frontPageWindow(m_pages, m_state.currentPage))
        w->print();
}

void App::showPreferences() {
    showWindow(m_infoWindows.preferences());
}

void App::showHelp() {
    showWindow(m_infoWindows.help());
}

void App::showAbout() {
    showWindow(m_infoWindows.about());
}

void App::showIndex() {
    showWindow(m_infoWindows.index());
}

void App::goToPage(int n) {
    // A page that waits for its random sound is already turning: the command
    // must not close it under the wait or open a second page.
    if (m_pages.pageTurnPending())
        return;
    // A page the program has no data for is refused before the current page
    // closes, or the run would be left without a window.
    if (!m_book.has(n)) {
        m_devices.messageBox(QApplication::activeWindow(), page::PageSource::missingPageMessage(n));
        return;
    }
    m_pages.closePage(m_state.currentPage);
    m_state.currentPage = n;
    m_pages.openPage(n);
}

} // namespace shell
