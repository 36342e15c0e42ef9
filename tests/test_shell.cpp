// The shell: start-up, pages by number, the Go to Page commands, the page texts,
// the picture pickers and the resources of the bundle.
#include "testsupport.h"
#include "realdevices.h"

#include "page/pagepuzzle.h"
#include "platform/picturevolume.h"
#include "shell/aboutwindow.h"
#include "shell/app.h"
#include "shell/helpwindow.h"
#include "shell/indexwindow.h"
#include "shell/infowindows.h"
#include "shell/pageregistry.h"
#include "shell/preferenceswindow.h"
#include "state/pagetexts.h"
#include "state/resources.h"
#include "widgets/statictext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <map>
#include <sys/stat.h>

using namespace testsupport;

namespace {

// Chooses an item from a window's menu bar with the mouse, as a user does:
// a click on the menu's title in the bar, then one on the item. A native click
// reaches the window first, then the widget under it, as a real click does.
void chooseFromBar(QMenuBar* bar, int menu, QAction* item, bool native) {
    QVERIFY(bar);
    QAction* title = bar->actions().value(menu);
    QVERIFY(title && title->menu());
    auto click = [native](QWidget* widget, QPoint at) {
        if (native)
            QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                              widget->mapTo(widget->window(), at));
        else
            QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    };
    click(bar, bar->actionGeometry(title).center());
    QMenu* popup = title->menu();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(popup->actions().contains(item));
    QVERIFY(item->isEnabled());
    click(popup, popup->actionGeometry(item).center());
}

// The Help menu's window of this item, built when there is none.
QWidget* infoWindowOf(const QString& item) {
    shell::InfoWindows& windows = infoWindows();
    if (item == QLatin1String("HelpHelp"))
        return windows.help();
    if (item == QLatin1String("HelpAbout"))
        return windows.about();
    if (item == QLatin1String("HelpPreferences"))
        return windows.preferences();
    return windows.index();
}

QMenuBar* ownMenuBar(QWidget* window) { return window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly); }

} // namespace

class TestShell : public QObject {
    Q_OBJECT

private slots:
    void init() { stopProgram(); env().clear(); }
    void cleanup() { stopProgram(); }

    void startUpBuildsPage1Once() {
        shell::App& app = buildProgram();
        // The menus exist before any window, and page 1 is built by the open event.
        QVERIFY(app.findChild<QAction*>("FilePrint"));
        QVERIFY(!pages().liveWindow(1));
        app.startup();
        QCOMPARE(pages().liveWindowCount(), 1);
        page::PageWindow* w = pages().liveWindow(1);
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->windowIcon().isNull()); // the program's icon, not the platform's default
        // Two note players per page window, counted from the cleared start.
        QCOMPARE(env().playersMade, 2);
        QCOMPARE(sharedState().fontFamily, QStringLiteral("Geneva"));
        QCOMPARE(sharedState().fontSize, 12);
        QVERIFY(sharedState().tonePerColour);
        QVERIFY(!sharedState().useRandomTone);
        QVERIFY(!sharedState().useRandomInstrument);
        QVERIFY(sharedState().speechAvailable);
        QVERIFY(sharedState().chime);
        QVERIFY(env().messages.isEmpty());
        // The page window shows the program's menus in a bar of its own.
        QCOMPARE(w->menuBar()->parentWidget(), w);
        QCOMPARE(w->menuBar()->actions().size(), 3);
        QCOMPARE(w->menuBar()->actions()[0]->menu()->actions().value(0), app.findChild<QAction*>("FilePrint"));
        app.pages().closeAll();
        settle();
    }

    void versionCheck_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("passes");
        QTest::newRow("10.7.0") << 0x1070 << true;
        QTest::newRow("10.14") << 0x10e0 << true;
        QTest::newRow("10.6.15") << 0x106F << false;
        QTest::newRow("10.6.8") << 0x1068 << false;
        QTest::newRow("no version") << -1 << true;
    }
    void versionCheck() {
        QFETCH(int, version);
        QFETCH(bool, passes);
        if (version >= 0)
            env().systemVersion = version;
        shell::App& app = buildProgram();
        QSignalSpy ended(&app, &shell::App::runEnded);
        QCOMPARE(app.startup(), passes);
        QCOMPARE(ended.size(), passes ? 0 : 1);
        if (passes) {
            QVERIFY(env().messages.isEmpty());
            QVERIFY(pages().liveWindow(1));
        } else {
            // A refused system is a failure, and ends with a failure status.
            QCOMPARE(ended.first().first().toInt(), 1);
            QCOMPARE(env().messages.size(), 1);
            const QString msg = env().messages[0];
            QVERIFY(msg.startsWith("This version of this program requires Mac OS X 10.7 or higher.  Visit the "
                                   "program home page at "));
            QVERIFY(msg.endsWith(" for information about other versions."));
            QCOMPARE(msg.count(QStringLiteral(VELK_HOME_PAGE)), 1);
            QCOMPARE(pages().liveWindowCount(), 0);
            QVERIFY(sharedState().fontFamily.isEmpty());
            QCOMPARE(sharedState().currentPage, 0);
            QVERIFY(!sharedState().chime);
        }
    }

    void openAndCloseByNumber_data() {
        QTest::addColumn<int>("n");
        for (int n : {1, 10, 11, 25, 26, 50, 51, 75, 76, 90, 91, 100})
            QTest::newRow(qPrintable(QString::number(n))) << n;
    }
    void openAndCloseByNumber() {
        buildProgram();
        QFETCH(int, n);
        sharedState().fontFamily = "Geneva";
        sharedState().fontSize = 12;
        sharedState().currentPage = n;
        pages().openPage(n);
        QCOMPARE(pages().liveWindowCount(), 1);
        page::PageWindow* w = pages().liveWindow(n);
        QVERIFY(w);
        QCOMPARE(w->controls().pageNumberLabel()->text(), QStringLiteral("Page %1 of 100").arg(n));
        // Opening again gives the same window, not reset.
        int pair = 0;
        while (!w->puzzle().lineAccepted(pair))
            ++pair;
        clickPair(w, pair);
        QCOMPARE(w->dotRules().revealedLineCount(), 1);
        pages().openPage(n);
        QCOMPARE(pages().liveWindow(n), w);
        QCOMPARE(w->dotRules().revealedLineCount(), 1);
        pages().closePage(n);
        QCOMPARE(pages().liveWindowCount(), 0);
        settle();
        QVERIFY(env().messages.isEmpty());
    }

    void outsideTheBook_data() {
        QTest::addColumn<int>("n");
        QTest::newRow("0") << 0;
        QTest::newRow("101") << 101;
        QTest::newRow("-1") << -1;
    }
    void outsideTheBook() {
        buildProgram();
        QFETCH(int, n);
        pages().openPage(n);
        pages().closePage(n);
        QCOMPARE(env().messages, (QStringList{QStringLiteral("Error OnOpen%1").arg(n),
                                              QStringLiteral("Error OnClose%1").arg(n)}));
        QCOMPARE(pages().liveWindowCount(), 0);
    }

    // Closing a page that is not open builds no window for it, and leaves the
    // page that is open alone.
    void closingAPageThatIsNotOpenDoesNothing() {
        buildProgram();
        sharedState().currentPage = 5;
        pages().openPage(5);
        QPointer<page::PageWindow> open = pages().liveWindow(5);
        QVERIFY(open);
        const int before = env().playersMade;
        pages().closePage(6);
        QCOMPARE(env().playersMade, before);
        QCOMPARE(pages().liveWindowCount(), 1);
        QVERIFY(!pages().liveWindow(6));
        settle();
        QVERIFY(open);
        QVERIFY(!open->isClosed());
        QVERIFY(env().messages.isEmpty());
    }

    // The real players wake the sound output when an instrument is chosen for
    // a note to come: a page opened with sound off chooses none.
    void pageOpenedWithSoundOffAsksNoNote() {
        startProgram();
        sharedState().soundOn = false;
        env().instrumentsChosen = 0;
        env().notes.clear();
        const int before = env().playersMade;
        currentPage()->turnForward();
        settle();
        QCOMPARE(sharedState().currentPage, 2);
        QCOMPARE(env().playersMade, before + 2);
        QCOMPARE(env().instrumentsChosen, 0);
        for (const NoteEvent& e : env().notes)
            QCOMPARE(e.velocity, 0);
    }

    void goToPageClosesAndBuildsFresh() {
        startProgram();
        sharedState().currentPage = 1;
        QAction* go30 = menuAction("Go30");
        QPointer<page::PageWindow> page1 = currentPage();
        go30->trigger();
        settle();
        QVERIFY(!page1);
        QCOMPARE(sharedState().currentPage, 30);
        QCOMPARE(pages().liveWindowCount(), 1);
        page::PageWindow* w = currentPage();
        // A page opened later shows the same menus, in a bar of its own.
        QCOMPARE(w->menuBar()->parentWidget(), w);
        QCOMPARE(w->menuBar()->actions().value(1)->menu()->actions().value(2), go30);
        clickDot(w, 0);
        clickDot(w, 1);
        QCOMPARE(w->dotRules().revealedLineCount(), 1);
        QPointer<page::PageWindow> old(w);
        go30->trigger();
        settle();
        QVERIFY(!old);
        QCOMPARE(currentPage()->dotRules().revealedLineCount(), 0);
        QVERIFY(currentPage()->isDotToDotMode());
        QCOMPARE(env().sounds, QStringList()); // Go to Page plays no sound
    }

    // Go to Page and the page buttons refuse a page the program has no data
    // for before they close anything: the page shown stays, and so does a way
    // to go on. The message stands over that page.
    void goToPageWithoutData() {
        startProgram({2, 40});
        QPointer<page::PageWindow> page1 = currentPage();
        QVERIFY(page1);
        page1->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page1));
        menuAction("Go40")->trigger();
        settle();
        QTest::mouseClick(page1->controls().forwardButton(), Qt::LeftButton);
        settle();
        QCOMPARE(env().messages, (QStringList{"Page 40 is not in this book yet.", "Page 2 is not in this book yet."}));
        QCOMPARE(env().messageParents, (QList<QPointer<QWidget>>{page1.data(), page1.data()}));
        QVERIFY(page1);
        QVERIFY(!page1->isClosed());
        QCOMPARE(sharedState().currentPage, 1);
        QCOMPARE(pages().liveWindowCount(), 1);
    }

    // A book without page 1's data says which page it cannot open, rather
    // than starting with no window and no word.
    void firstPageWithoutData() {
        startProgram({1});
        QCOMPARE(env().messages, QStringList{"Page 1 is not in this book yet."});
        QCOMPARE(pages().liveWindowCount(), 0);
    }

    // The machine's random source, which the program hands every page, gives
    // each number of the ranges the pages ask of it, both ends among them,
    // and none beyond them: Random must reach page 100 from any page, and a
    // dot must flash in its sixth colour.
    void systemRandomSourceGivesBothEnds_data() {
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::newRow("a dot's flash colour") << 1 << 6;
        QTest::newRow("the page Random opens") << 1 << 100;
        QTest::newRow("a random tone") << 1 << 64;
    }
    void systemRandomSourceGivesBothEnds() {
        QFETCH(int, lo);
        QFETCH(int, hi);
        std::set<int> drawn;
        // Far more draws than the range needs: a number missed by a sound
        // source is less likely than once in 10^40 runs.
        for (int i = 0; i < 200 * (hi - lo + 1); ++i) {
            const int n = systemRandomInt(lo, hi);
            QVERIFY2(n >= lo && n <= hi, qPrintable(QString::number(n)));
            drawn.insert(n);
        }
        QCOMPARE(int(drawn.size()), hi - lo + 1);
    }

    // What the menus show, read from a page window's bar in order: menu title,
    // item text, shortcut and the item's place on a platform with an
    // application menu.
    void menus() {
        startProgram();
        page::PageWindow* w = currentPage();
        QStringList shown;
        for (QAction* title : w->menuBar()->actions()) {
            QVERIFY(title->menu());
            for (QAction* a : title->menu()->actions()) {
                QVERIFY(a->isEnabled());
                const QString role = a->menuRole() == QAction::QuitRole          ? "quit"
                                     : a->menuRole() == QAction::AboutRole       ? "about"
                                     : a->menuRole() == QAction::PreferencesRole ? "preferences"
                                     : a->menuRole() == QAction::NoRole          ? ""
                                                                                 : "other";
                shown << QStringLiteral("%1 | %2 | %3 | %4")
                             .arg(title->text(), a->text(), a->shortcut().toString(QKeySequence::PortableText), role);
                // The shortcuts work whichever window is in front.
                if (!a->shortcut().isEmpty())
                    QCOMPARE(a->shortcutContext(), Qt::ApplicationShortcut);
            }
        }
        const QStringList expected = {
            "&File | Print | Ctrl+P | ",
            "&File | &Quit | Ctrl+Q | quit",
            "Go to Page | 10 |  | ",
            "Go to Page | 20 |  | ",
            "Go to Page | 30 |  | ",
            "Go to Page | 40 |  | ",
            "Go to Page | 50 |  | ",
            "Go to Page | 60 |  | ",
            "Go to Page | 70 |  | ",
            "Go to Page | 80 |  | ",
            "Go to Page | 90 |  | ",
            "Help | Index of Dot to Dot Puzzles |  | ",
            "Help | Velk Dot to Dot Help | Ctrl+H | ",
            "Help | &About Velk Dot to Dot |  | about",
            "Help | Preferences... | Ctrl+, | preferences",
        };
        QCOMPARE(shown, expected);
    }

    // The application's enabling step, run when a menu opens, enables its own
    // commands and leaves Print and Quit as they were. A shortcut runs no
    // step of its own: it finds its command as the last step left it, and
    // runs it exactly when it is enabled.
    void enablingStep_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("disabled"); // by hand, before the key or the menu
        QTest::addColumn<int>("key");       // with Ctrl; 0: a menu opens instead
        QTest::addColumn<bool>("enabledAfter");
        QTest::newRow("Help, by its shortcut") << "HelpHelp" << false << int(Qt::Key_H) << true;
        QTest::newRow("Preferences, by its shortcut") << "HelpPreferences" << false << int(Qt::Key_Comma) << true;
        QTest::newRow("Help disabled, by its shortcut") << "HelpHelp" << true << int(Qt::Key_H) << false;
        QTest::newRow("Go to 50, menu opens") << "Go50" << true << 0 << true;
        QTest::newRow("Print, menu opens") << "FilePrint" << true << 0 << false;
        QTest::newRow("Quit, menu opens") << "FileQuit" << true << 0 << false;
        QTest::newRow("Print disabled, by its shortcut") << "FilePrint" << true << int(Qt::Key_P) << false;
    }
    void enablingStep() {
        QFETCH(QString, item);
        QFETCH(bool, disabled);
        QFETCH(int, key);
        QFETCH(bool, enabledAfter);
        startProgram();
        page::PageWindow* w = currentPage();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QAction* a = menuAction(item);
        if (disabled)
            a->setEnabled(false);
        if (key) {
            QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier);
        } else {
            for (QAction* title : w->menuBar()->actions())
                emit title->menu()->aboutToShow();
        }
        QCOMPARE(a->isEnabled(), enabledAfter);
        if (!key)
            return;
        // The command runs exactly when its item is enabled.
        int shown = 0;
        for (QWidget* t : QApplication::topLevelWidgets())
            shown += t->isVisible() && t != w;
        QCOMPARE(shown, enabledAfter ? 1 : 0);
    }

    // Quit, by its menu item or its shortcut, and the desktop's close end the run
    // with status 0, even while the random page's sound holds all other input.
    void quitEndsTheRun_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("duringRandomWait");
        for (bool waiting : {false, true})
            for (const char* how : {"menu", "menu through the native window", "Ctrl+Q", "close"})
                QTest::newRow(qPrintable(QStringLiteral("%1%2").arg(how, waiting ? " during the random wait" : "")))
                    << QString::fromLatin1(how) << waiting;
    }
    void quitEndsTheRun() {
        QFETCH(QString, how);
        QFETCH(bool, duringRandomWait);
        startProgram();
        page::PageWindow* w = currentPage();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTimer::singleShot(0, w, [w, how, duringRandomWait] {
            if (duringRandomWait) {
                env().randoms = {40};
                QTest::mouseClick(w->controls().randomButton(), Qt::LeftButton);
                QVERIFY(w->waitingForRandomSound());
            }
            if (how == QLatin1String("Ctrl+Q")) {
                QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
            } else if (how == QLatin1String("close")) {
                w->close();
            } else {
                // Through the menus with the mouse, as a user chooses it: a real
                // click reaches the native window first, then the widget under it.
                chooseFromBar(w->menuBar(), 0, menuAction("FileQuit"), how != QLatin1String("menu"));
            }
        });
        // A run that does not end fails the test rather than hanging it; the
        // fake output never ends the random sound, so the quit comes in its wait.
        QCOMPARE(execWithin(), 0);
    }

    // Asking for a window that is minimised brings it back, in front and active.
    void windowCommandsRestoreAMinimisedWindow_data() {
        QTest::addColumn<QString>("item");
        QTest::newRow("Help") << "HelpHelp";
        QTest::newRow("About") << "HelpAbout";
        QTest::newRow("Preferences") << "HelpPreferences";
        QTest::newRow("Index") << "HelpIndex";
    }
    void windowCommandsRestoreAMinimisedWindow() {
        QFETCH(QString, item);
        startProgram();
        QAction* a = menuAction(item);
        a->trigger();
        shell::InfoWindows& windows = infoWindows();
        const std::map<QString, QWidget*> live = {{"HelpHelp", windows.help()},
                                                   {"HelpAbout", windows.about()},
                                                   {"HelpPreferences", windows.preferences()},
                                                   {"HelpIndex", windows.index()}};
        QWidget* w = live.at(item);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->showMinimized();
        currentPage()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(currentPage()));
        QVERIFY(w->isMinimized());
        a->trigger();
        QVERIFY(!w->isMinimized());
        QVERIFY(w->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(w));
        QCOMPARE(QApplication::activeWindow(), w);
    }

    void windowCommandsKeepOneWindow() {
        startProgram();
        for (const char* name : {"HelpHelp", "HelpAbout", "HelpPreferences", "HelpIndex"}) {
            menuAction(name)->trigger();
            QWidget* first = QApplication::activeWindow();
            menuAction(name)->trigger();
            QVERIFY(first);
            QCOMPARE(QApplication::activeWindow(), first);
        }
        // The shortcuts work from a window other than a page.
        infoWindows().closeAll();
        settle();
        QWidget* help = infoWindows().help();
        help->show();
        help->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(help));
        QTest::keyClick(help, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(QApplication::activeWindow() && QApplication::activeWindow() != help);
        QCOMPARE(QApplication::activeWindow(), infoWindows().preferences());
        // With another window in front the Go to Page commands still turn the page.
        menuAction("Go50")->trigger();
        settle();
        QCOMPARE(sharedState().currentPage, 50);
        QCOMPARE(pages().liveWindowCount(), 1);
    }

    // The desktop ties the program's windows to its entry: the program goes
    // by the entry's name, and the entry names the class the windows carry on
    // X11 (the application's name; tests/check_install.sh reads it off a
    // running window).
    void desktopEntryAndProgramNameEachOther() {
        shell::App::setApplicationNames();
        const QString entry = QStringLiteral(VELK_SOURCE_DIR "/tools/velk-dottaroo.desktop");
        QCOMPARE(QGuiApplication::desktopFileName() + QStringLiteral(".desktop"), QFileInfo(entry).fileName());
        QVERIFY(readFile(entry).split('\n').contains("StartupWMClass=" + QCoreApplication::applicationName().toUtf8()));
    }

    // Help, About, Preferences and the Index each show the program's menus in a
    // bar of their own, and the commands act the same from there: chosen with
    // the mouse from that window's bar, "50" closes the page shown and opens
    // page 50, and the window stays open. The menus are enabled by the same
    // step as a page's.
    void everyWindowHasTheProgramsMenus_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("native");
        QTest::newRow("Help") << "HelpHelp" << false;
        QTest::newRow("About") << "HelpAbout" << false;
        QTest::newRow("Preferences") << "HelpPreferences" << false;
        QTest::newRow("Index") << "HelpIndex" << false;
        QTest::newRow("Index, through the native window") << "HelpIndex" << true;
    }
    void everyWindowHasTheProgramsMenus() {
        QFETCH(QString, item);
        QFETCH(bool, native);
        startProgram();
        QPointer<page::PageWindow> page1 = currentPage();
        menuAction(item)->trigger();
        QPointer<QWidget> w = infoWindowOf(item);
        QVERIFY(QTest::qWaitForWindowActive(w));
        QMenuBar* bar = ownMenuBar(w);
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QMenu* goMenu = bar->actions().value(1)->menu();
        QVERIFY(goMenu);
        QAction* go50 = menuAction("Go50");
        QCOMPARE(goMenu->actions().value(4), go50);
        // Opening the menu from this bar enables the application's commands.
        go50->setEnabled(false);
        chooseFromBar(bar, 1, go50, native);
        settle();
        QVERIFY(!page1);
        QCOMPARE(sharedState().currentPage, 50);
        QCOMPARE(pages().liveWindowCount(), 1);
        QVERIFY(pages().liveWindow(50));
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(infoWindowOf(item), w.data());
    }

    // Quit chosen from the Help window's own bar ends the run, with status 0.
    void quitFromTheHelpWindowEndsTheRun() {
        startProgram();
        menuAction("HelpHelp")->trigger();
        QWidget* help = infoWindows().help();
        QVERIFY(QTest::qWaitForWindowActive(help));
        // Quit ends the event loop; choosing it here is seen as the quit it asks for.
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, help, [help] { chooseFromBar(ownMenuBar(help), 0, menuAction("FileQuit"), false); });
        // A run that does not end fails the test rather than hanging it.
        QCOMPARE(execWithin(), 0);
        QCOMPARE(quit.count(), 1);
    }

    void pageTexts_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("title");
        QTest::newRow("1") << 1 << "Connect the dots." << "A Slice of Pizza";
        QTest::newRow("8") << 8 << "Connect the dots. Count by twos." << "A Safety Pin";
        QTest::newRow("9") << 9 << "Connect the dots. Count by threes." << "The Sun";
        QTest::newRow("11") << 11 << "Connect the dots. Count by fives." << "A Leaf";
        QTest::newRow("12") << 12 << "Connect the dots." << "A Flower";
        QTest::newRow("13") << 13 << "Connect the dots." << "A Mitten.";
        QTest::newRow("21") << 21 << "Connect the dots." << "A Painter's Pallette";
        QTest::newRow("25") << 25 << "Connect the dots. Count by fives." << "Someone is Sewing";
        QTest::newRow("38") << 38 << "Connect the dots. Count by twos." << "A Top";
        QTest::newRow("39") << 39 << "Connect the dots. Count by fives." << "A Tennis Racket";
        QTest::newRow("40") << 40 << "Connect the dots. Count by threes." << "A Happy Boy";
        QTest::newRow("45") << 45 << "Connect the dots." << "It's an ice cream bar in the sun.";
        QTest::newRow("50") << 50 << "Connect the dots." << "Mirror on the Wall";
        QTest::newRow("51") << 51 << "Connect the dots." << "";
        QTest::newRow("100") << 100 << "Connect the dots." << "";
    }
    void pageTexts() {
        QFETCH(int, n);
        QFETCH(QString, instruction);
        QFETCH(QString, title);
        QCOMPARE(state::instructionText(n, fakeMessageBox()), instruction);
        QCOMPARE(state::titleText(n, fakeMessageBox()), title);
        QVERIFY(env().messages.isEmpty());
    }

    // A number outside the book has no texts: each of the two says so in a
    // message of its own and gives the empty text.
    void pageTextsOutsideTheBook_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("message");
        QTest::newRow("0") << 0 << "Error SetText0";
        QTest::newRow("101") << 101 << "Error SetText101";
        QTest::newRow("-1") << -1 << "Error SetText-1";
    }
    void pageTextsOutsideTheBook() {
        QFETCH(int, n);
        QFETCH(QString, message);
        QCOMPARE(state::instructionText(n, fakeMessageBox()), QString());
        QCOMPARE(env().messages, QStringList{message});
        QCOMPARE(state::titleText(n, fakeMessageBox()), QString());
        QCOMPARE(env().messages, (QStringList{message, message}));
    }

    // The page window shows the texts of the shared page number, whatever page
    // it was built from. No page turn leaves that number outside the book; when
    // it is, the page tells the user as it opens and again as it turns into a
    // colouring page, shows the empty text both times, and plays on.
    void pageWindowTakesItsTexts_data() {
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<int>("built");
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("8") << 8 << 8 << "Connect the dots. Count by twos." << "A Safety Pin" << "";
        QTest::newRow("0") << 0 << 1 << "" << "" << "Error SetText0";
        QTest::newRow("101") << 101 << 1 << "" << "" << "Error SetText101";
        QTest::newRow("-1") << -1 << 1 << "" << "" << "Error SetText-1";
    }
    void pageWindowTakesItsTexts() {
        QFETCH(int, currentPage);
        QFETCH(int, built);
        QFETCH(QString, instruction);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const QStringList once = message.isEmpty() ? QStringList() : QStringList{message};
        buildProgram();
        sharedState().currentPage = currentPage;
        page::PageWindow* w = pages().pageWindow(built);
        QVERIFY(w);
        QCOMPARE(env().messages, once);
        QCOMPARE(w->controls().captionLabel()->text(), instruction);
        playWholePuzzle(w);
        QVERIFY(waitForColouring(w));
        QCOMPARE(env().messages, once + once);
        QCOMPARE(w->controls().captionLabel()->text(), title);
        QCOMPARE(pages().liveWindow(built), w);
        QVERIFY(!w->isClosed());
    }

    void pickersReadTheRightMember() {
        buildProgram();
        std::optional<QImage> d1 = sharedState().outlinePicture("Picture1").image;
        std::optional<QImage> c1 = sharedState().colouringPicture("Picture1").image;
        QVERIFY(d1 && c1);
        QCOMPARE(d1->size(), QSize(800, 600));
        QVERIFY(*d1 != *c1);
        // No number is parsed out of the key.
        for (const char* key : {"Picture0", "Picture101", "Picture01", "Picture 1", "", "picture1x"})
            QVERIFY2(!sharedState().outlinePicture(key).image, key);
        QVERIFY(env().messages.isEmpty());
        // Every request reads afresh: two separate pictures.
        std::optional<QImage> again = sharedState().outlinePicture("Picture1").image;
        QVERIFY(again && *again == *d1);
    }

    void missingOrBrokenVolumesEndTheRun_data() {
        QTest::addColumn<QString>("dVolume"); // "", "real", "garbage", "half", "folder"
        QTest::addColumn<bool>("outline");    // ask the outline picker (else colouring)
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("colouringVolume"); // "" or "folder"
        QTest::newRow("d missing") << "" << true << "dResources not found.  Please reinstall from original download."
                                   << "";
        QTest::newRow("d garbage") << "garbage" << true << "Unable to open virtual volume D." << "";
        QTest::newRow("d truncated") << "half" << true << "Unable to open virtual volume D." << "";
        QTest::newRow("d a folder") << "folder" << true << "Unable to open virtual volume D." << "";
        QTest::newRow("c missing") << "real" << false
                                   << "cResources not found.  Please reinstall from original download." << "";
        QTest::newRow("c a folder") << "real" << false << "Unable to open virtual volume C." << "folder";
    }
    void missingOrBrokenVolumesEndTheRun() {
        QFETCH(QString, dVolume);
        QFETCH(bool, outline);
        QFETCH(QString, message);
        QFETCH(QString, colouringVolume);
        FakeBundle b;
        if (dVolume == "real")
            QVERIFY(b.copy("dResources"));
        else if (dVolume == "garbage")
            QVERIFY(b.write("dResources", QByteArray(5000, 'x')));
        else if (dVolume == "folder")
            QVERIFY(QDir().mkpath(b.resources() + "/dResources/p1d.bmp"));
        else if (dVolume == "half") {
            const QByteArray whole = readFile(builtResource("dResources"));
            QVERIFY(b.write("dResources", whole.left(whole.size() / 2)));
        }
        if (colouringVolume == "folder")
            QVERIFY(QDir().mkpath(b.resources() + "/cResources"));
        b.use();
        shell::App& app = buildProgram();
        QSignalSpy ended(&app, &shell::App::runEnded);
        // The reader only says why: it shows nothing and leaves the run alone.
        const state::PagePicture read = outline ? sharedState().outlinePicture("Picture1")
                                                : sharedState().colouringPicture("Picture1");
        QVERIFY(!read.image);
        QCOMPARE(read.fatalError, message);
        QVERIFY(env().messages.isEmpty());
        // The page that needs the picture: the shell shows the message and ends the run.
        sharedState().currentPage = 1;
        pages().openPage(1);
        if (!outline) {
            QVERIFY(pages().liveWindow(1));
            QVERIFY(ended.isEmpty());
            playWholePuzzle(pages().liveWindow(1));
            letWaitsEnd();
        }
        QCOMPARE(ended.size(), 1);
        QCOMPARE(ended.first().first().toInt(), 1);
        QCOMPARE(env().messages, QStringList{message});
        // Nothing is left on the screen.
        QCOMPARE(pages().liveWindowCount(), 0);
    }

    void damagedMemberGivesNoPicture() {
        FakeBundle b;
        // A volume whose member p1d.bmp is damaged, p2d.bmp is not a BMP, p3d.bmp is
        // cut short and p4d.bmp is good.
        auto real = platform::PictureVolume::open(builtResource("dResources"));
        QVERIFY(real);
        const QByteArray bmp = *real->readMember("p1d.bmp");
        const QString path = b.resources() + "/dResources";
        QVERIFY(makeZip(path, {{"p1d.bmp", bmp, true},
                               {"p2d.bmp", "this is not a picture", true},
                               {"p3d.bmp", bmp.left(bmp.size() / 2), true},
                               {"p4d.bmp", bmp, true}}));
        // Damage the stored bytes of p1d.bmp: its checksum no longer matches.
        QByteArray all = readFile(path);
        const LocalEntry p1 = findLocal(all, "p1d.bmp");
        QVERIFY(p1.data > 0 && p1.compressedSize > 2000 + 16);
        for (qint64 at = p1.data + 2000; at < p1.data + 2000 + 16; ++at)
            all[at] = char(all[at] ^ 0x5a);
        QVERIFY(writeFile(path, all));
        b.use();
        buildProgram();
        QVERIFY(!sharedState().outlinePicture("Picture1").image);
        QVERIFY(!sharedState().outlinePicture("Picture2").image);
        QVERIFY(!sharedState().outlinePicture("Picture3").image);
        QVERIFY(!sharedState().outlinePicture("Picture5").image); // absent
        QVERIFY(sharedState().outlinePicture("Picture4").image);
        QVERIFY(env().messages.isEmpty());
    }

    void volumesAreFoundThroughTheBundleName() {
        // Under another bundle name the volumes are not found, but the sounds are.
        FakeBundle b(QStringLiteral("Other Name.app"));
        QVERIFY(b.copy("dResources"));
        QVERIFY(b.copy("chimeWav.wav"));
        b.use();
        buildProgram();
        QVERIFY(sharedState().resources->chimeSound());
        QCOMPARE(sharedState().outlinePicture("Picture1").fatalError,
                 QStringLiteral("dResources not found.  Please reinstall from original download."));
    }

    void soundsAndTextsGetOneAttempt() {
        FakeBundle b;
        state::Resources run(b.resources());
        QVERIFY(!run.chimeSound());
        QVERIFY(run.systemRequirementsText().isEmpty());
        QVERIFY(b.copy("chimeWav.wav"));
        QVERIFY(b.write("ReadMeFirstMac2.txt", "Questions and answers"));
        // Put back while running: still nothing until the next launch.
        QVERIFY(!run.chimeSound());
        QVERIFY(run.systemRequirementsText().isEmpty());
        state::Resources nextRun(b.resources());
        QVERIFY(nextRun.chimeSound());
        QCOMPARE(nextRun.systemRequirementsText(), QStringLiteral("Questions and answers"));
        // Asked for twice, the sound is the one held.
        state::Sound first = nextRun.chimeSound();
        QVERIFY(first);
        QCOMPARE(nextRun.chimeSound().get(), first.get());
    }

    void picturesAreTriedAgainWhileMissing() {
        FakeBundle b;
        b.use();
        buildProgram();
        QVERIFY(!sharedState().resources->programIcon());
        QImage icon(128, 128, QImage::Format_RGB32);
        icon.fill(Qt::red);
        icon.save(b.resources() + "/dd-icon.bmp", "BMP");
        std::optional<QImage> found = sharedState().resources->programIcon();
        QVERIFY(found);
        QCOMPARE(found->size(), QSize(128, 128));
        QFile::remove(b.resources() + "/dd-icon.bmp");
        QVERIFY(sharedState().resources->programIcon()); // held for the run
    }

    // A bundle file that is not a regular file, is far too large, or lies about
    // its length neither hangs the program nor makes it wait: each counts as
    // missing or damaged.
    void damagedBundleFilesNeitherHangNorWait() {
        FakeBundle b;
        b.copy("dResources");
        b.copy("cResources");
        b.copy("pageForwardWav.wav");
        for (const char* fifo : {"dd-icon.bmp", "chimeWav.wav", "ReadMeFirst0.txt"})
            QCOMPARE(::mkfifo(QFile::encodeName(b.resources() + "/" + fifo).constData(), 0600), 0);
        QVERIFY(QFile::link("/dev/zero", b.resources() + "/TarrowbyTitle.pict"));
        b.write("ReadMeFirstMac1.txt", QByteArray(2 * 1024 * 1024, 'a'));
        // A random sound whose header claims a byte rate of 1: "51 hours".
        QByteArray wav = readFile(builtResource("randomWav.wav"));
        const qsizetype fmt = wav.indexOf("fmt ");
        QVERIFY(fmt > 0);
        qToLittleEndian<quint32>(1, wav.data() + fmt + 8 + 8);
        b.write("randomWav.wav", wav);
        b.use();
        shell::App& app = buildProgram();
        // Every file is read once, on a thread: one that hangs fails here, in
        // seconds. The program keeps what it read for its startup.
        const auto readBundle = [resources = sharedState().resources] {
            resources->programIcon();
            resources->titlePicture();
            resources->chimeSound();
            resources->pageForwardSound();
            resources->randomPageSound();
            resources->welcomeText();
            resources->generalInformationText();
        };
        QVERIFY2(finishesWithin(kHangDeadline, readBundle), "reading the bundle's files did not return");
        app.startup();
        QVERIFY(!sharedState().resources->programIcon());
        QVERIFY(!sharedState().resources->titlePicture());
        QVERIFY(!sharedState().chime);
        QVERIFY(!sharedState().randomPageSound);
        QVERIFY(sharedState().resources->welcomeText().isEmpty());
        QVERIFY(sharedState().resources->generalInformationText().isEmpty());
        page::PageWindow* w = currentPage();
        QVERIFY(w);
        env().randoms = {40};
        QTest::mouseClick(w->controls().randomButton(), Qt::LeftButton);
        settle();
        QCOMPARE(sharedState().currentPage, 40);
        QVERIFY(currentPage());
    }

    void aMissingChimeIsSilent() {
        FakeBundle b;
        QVERIFY(b.copy("dResources"));
        QVERIFY(b.copy("cResources"));
        b.use();
        shell::App& app = buildProgram();
        app.startup();
        QVERIFY(!sharedState().chime);
        page::PageWindow* w = currentPage();
        playWholePuzzle(w);
        QVERIFY(waitForColouring(w));
        QVERIFY(env().sounds.isEmpty());
        QVERIFY(env().messages.isEmpty());
        // With no random sound the random page turns at once.
        env().randoms = {40};
        QTest::mouseClick(w->controls().randomButton(), Qt::LeftButton);
        settle();
        QCOMPARE(sharedState().currentPage, 40);
        QVERIFY(currentPage());
    }
};

QTEST_MAIN(TestShell)
#include "test_shell.moc"
