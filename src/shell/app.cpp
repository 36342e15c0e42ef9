#include "shell/app.h"
#include "page/infobox.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/infowindows.h"
#include "shell/menubar.h"
#include "shell/pageregistry.h"
#include "shell/shellstate.h"
#include "state/resources.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QMenu>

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
} // namespace

void App::startup() {
    // Every window shows the program's own icon in the desktop's title bars and task switcher.
    if (auto icon = state::resources::programIcon())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    // The menu bar exists before any window.
    MenuBar::instance();
    connectMenuCommands();
    openBook();
}

QString App::versionMessage() {
    return QStringLiteral("This version of this program requires Mac OS X 10.7 or higher.  Visit the program home "
                          "page at ") +
           QStringLiteral(VELK_HOME_PAGE) + QStringLiteral(" for information about other versions.");
}

bool App::systemRequirementMet() {
    std::optional<int> version = platform::services().systemVersion();
    if (!version)
        return true;
    if (*version < 0x1070) {
        platform::services().messageBox(versionMessage());
        return false;
    }
    return true;
}

void App::setDefaultFont() {
    sharedState().fontFamily = QStringLiteral("Geneva");
    sharedState().fontSize = 12;
}

void App::openBook() {
    if (!systemRequirementMet()) {
        // A refused system is a failure: the run ends with a non-zero status.
        platform::services().endRun(1);
        return;
    }
    setDefaultFont();
    setInitialState();
}

void App::setInitialState() {
    sharedState().printingEnabled = false;
    sharedState().soundOn = true;
    sharedState().currentPage = 1;
    sharedState().openPage(1);
    sharedState().tonePerColour = true;
    sharedState().useRandomInstrument = false;
    sharedState().useRandomTone = false;
    sharedState().speechAvailable = true;
    sharedState().loadChimeSound();
    sharedState().loadPageForwardSound();
    sharedState().loadRandomPageSound();
    sharedState().loadPageBackSound();
}

void App::connectMenuCommands() {
    MenuBar* bar = MenuBar::instance();
    bar->addHandler(QStringLiteral("HelpPreferences"), [this] { return showPreferences(); });
    bar->addHandler(QStringLiteral("HelpHelp"), [this] { return showHelp(); });
    bar->addHandler(QStringLiteral("HelpAbout"), [this] { return showAbout(); });
    for (int n = 10; n <= 90; n += 10)
        bar->addHandler(QStringLiteral("Go%1").arg(n), [this, n] { return goToPage(n); });
    bar->addHandler(QStringLiteral("HelpIndex"), [this] { return showIndex(); });
    // The page in front serves Print; Quit is the platform's own.
    bar->addHandler(QStringLiteral("FilePrint"), [] {
        if (auto* w = qobject_cast<page::PageWindow*>(frontPageWindow()))
            return w->print();
        return false;
    });
    bar->addHandler(QStringLiteral("FileQuit"), [] {
        QCoreApplication::quit();
        return true;
    });
    // The menu-enabling step runs whenever a menu is about to show, and before
    // a shortcut is matched (eventFilter), so that a shortcut never runs a
    // command that its menu would show disabled.
    for (const char* m : {"FileMenu", "GoMenu", "HelpMenu"})
        connect(bar->menu(QLatin1String(m)), &QMenu::aboutToShow, this, &App::enableMenuItems);
    qApp->installEventFilter(this);
}

bool App::eventFilter(QObject* watched, QEvent* e) {
    // Qt asks the focus object with ShortcutOverride before it matches a key
    // against the shortcuts.
    if (e->type() == QEvent::ShortcutOverride)
        enableMenuItems();
    return QObject::eventFilter(watched, e);
}

void App::enableMenuItems() {
    // The application's own commands only: Print belongs to the page windows and
    // Quit to the platform, and this step leaves both as they are.
    MenuBar* bar = MenuBar::instance();
    for (const char* name : {"HelpHelp", "HelpAbout", "HelpPreferences", "HelpIndex", "Go10", "Go20", "Go30", "Go40",
                             "Go50", "Go60", "Go70", "Go80", "Go90"})
        if (QAction* a = bar->item(QLatin1String(name)))
            a->setEnabled(true);
}

bool App::showPreferences() {
    showWindow(preferencesWindow());
    return true;
}

bool App::showHelp() {
    showWindow(helpWindow());
    return true;
}

bool App::showAbout() {
    showWindow(aboutWindow());
    return true;
}

bool App::showIndex() {
    showWindow(indexWindow());
    return true;
}

bool App::goToPage(int n) {
    // A page that waits for its random sound is already turning: the command
    // must not close it under the wait or open a second page.
    if (pageTurnPending())
        return true;
    // A page the program has no data for is refused before the current page
    // closes, or the run would be left without a window.
    if (page::refuseMissingPage(n))
        return true;
    sharedState().closePage(sharedState().currentPage);
    sharedState().currentPage = n;
    sharedState().openPage(n);
    return true;
}

void resetRun() {
    closeAllPages();
    page::closeAllBoxes();
    closeInfoWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MenuBar::resetForTests();
    state::resources::resetForTests();
    sharedState().reset();
}

QWidget* frontPageWindow() {
    QWidget* active = QApplication::activeWindow();
    if (auto* w = qobject_cast<page::PageWindow*>(active))
        return w->isClosed() ? nullptr : w;
    // With no window active (as on a headless screen) the page on show is in front.
    if (!active)
        return liveWindow(sharedState().currentPage);
    return nullptr;
}

} // namespace shell
