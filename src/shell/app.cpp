#include "shell/app.h"
#include "page/messageboxes.h"
#include "page/pagewindow.h"
#include "platform/services.h"
#include "shell/globals.h"
#include "shell/infowindows.h"
#include "shell/menubar.h"
#include "shell/pageregistry.h"
#include "state/resources.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QMenu>

namespace shell {

namespace {
App* gApp = nullptr;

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

App* app() { return gApp; }

App::App() { gApp = this; }

App::~App() {
    if (gApp == this)
        gApp = nullptr;
}

void App::startup() {
    // Every window shows the program's own icon in the desktop's title bars and task switcher.
    if (auto icon = state::resources::ddicon())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
    // The menu bar exists before any window.
    MenuBar1::instance();
    _ApplicationAddMenuHandlers();
    Event_Open();
    _MakeDefaultView();
}

QString App::versionMessage() {
    return QStringLiteral("This version of this program requires Mac OS X 10.7 or higher.  Visit the program home "
                          "page at ") +
           QStringLiteral(VELK_HOME_PAGE) + QStringLiteral(" for information about other versions.");
}

bool App::mMacSystemRequirementMet() {
    std::optional<int> version = platform::services().systemVersion();
    if (!version)
        return true;
    if (*version < 0x1070) {
        platform::services().messageBox(versionMessage());
        return false;
    }
    return true;
}

void App::mSetFont() {
    mGlobals.sTheFont = QStringLiteral("Geneva");
    mGlobals.iTheFontSize = 12;
}

void App::Event_Open() {
    if (!mMacSystemRequirementMet()) {
        // A refused system is a failure: the run ends with a non-zero status.
        platform::services().endRun(1);
        return;
    }
    mSetFont();
    mSetGlobals();
}

void App::mSetGlobals() {
    mGlobals.bPrintOK = false;
    mGlobals.bSoundOn = true;
    mGlobals.iCurrentPageNumber = 1;
    mGlobals.mOpenNewPage(1);
    mGlobals.bStaticToneForColor = true;
    mGlobals.bUseRandomInstrument = false;
    mGlobals.bUseRandomTone = false;
    mGlobals.bSpeechAvailable = true;
    mGlobals.mLoadChimeSound();
    mGlobals.mLoadPageForwardSound();
    mGlobals.mLoadRandomSound();
    mGlobals.mLoadPageBackSound();
}

void App::_MakeDefaultView() {
    // Page 1's window is live by now: the accessor builds nothing and nothing is shown.
    wMain(1);
}

void App::_ApplicationAddMenuHandlers() {
    MenuBar1* bar = MenuBar1::instance();
    bar->addHandler(QStringLiteral("HelpPreferences"), [this] { return _HelpPreferences_Action(); });
    bar->addHandler(QStringLiteral("HelpHelp"), [this] { return _HelpHelp_Action(); });
    bar->addHandler(QStringLiteral("HelpAbout"), [this] { return _HelpAbout_Action(); });
    for (int n = 10; n <= 90; n += 10)
        bar->addHandler(QStringLiteral("Go%1").arg(n), [this, n] { return goToPage(n); });
    bar->addHandler(QStringLiteral("wIndex"), [this] { return _wIndex_Action(); });
    // The page in front serves Print; Quit is the platform's own.
    bar->addHandler(QStringLiteral("FilePrint"), [] {
        if (auto* w = qobject_cast<page::PageWindow*>(frontPageWindow()))
            return w->_FilePrint_Action();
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
        connect(bar->menu(QLatin1String(m)), &QMenu::aboutToShow, this, &App::Event_EnableMenuItems);
    qApp->installEventFilter(this);
}

bool App::eventFilter(QObject* watched, QEvent* e) {
    // Qt asks the focus object with ShortcutOverride before it matches a key
    // against the shortcuts.
    if (e->type() == QEvent::ShortcutOverride)
        Event_EnableMenuItems();
    return QObject::eventFilter(watched, e);
}

void App::Event_EnableMenuItems() {
    // The application's own commands only: Print belongs to the page windows and
    // Quit to the platform, and this step leaves both as they are.
    MenuBar1* bar = MenuBar1::instance();
    for (const char* name : {"HelpHelp", "HelpAbout", "HelpPreferences", "wIndex", "Go10", "Go20", "Go30", "Go40",
                             "Go50", "Go60", "Go70", "Go80", "Go90"})
        if (QAction* a = bar->item(QLatin1String(name)))
            a->setEnabled(true);
}

bool App::_HelpPreferences_Action() {
    showWindow(wPreferences());
    return true;
}

bool App::_HelpHelp_Action() {
    showWindow(wHelp());
    return true;
}

bool App::_HelpAbout_Action() {
    showWindow(wAbout());
    return true;
}

bool App::_wIndex_Action() {
    showWindow(winIndex());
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
    mGlobals.mClosePage(mGlobals.iCurrentPageNumber);
    mGlobals.iCurrentPageNumber = n;
    mGlobals.mOpenNewPage(n);
    return true;
}

void resetRun() {
    closeAllPages();
    page::closeAllBoxes();
    closeInfoWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    MenuBar1::resetForTests();
    state::resources::resetForTests();
    mGlobals.reset();
}

QWidget* frontPageWindow() {
    QWidget* active = QApplication::activeWindow();
    if (auto* w = qobject_cast<page::PageWindow*>(active))
        return w->isClosed() ? nullptr : w;
    // With no window active (as on a headless screen) the page on show is in front.
    if (!active)
        return liveWindow(mGlobals.iCurrentPageNumber);
    return nullptr;
}

} // namespace shell
