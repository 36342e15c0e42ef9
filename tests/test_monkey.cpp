// A monkey at the keyboard: the real program, offscreen, driven by a seeded
// random stream of user events over all hundred pages: clicks anywhere in any
// window, drags, key presses, the page buttons, menu commands, the Preferences
// switches, message boxes opened and closed, puzzles played to their colouring
// page. After every event the rules every page keeps are checked.
//
//   VELK_MONKEY_SEED=1234 VELK_MONKEY_EVENTS=100000 ./test_monkey
//
// Without VELK_MONKEY_SEED the seed is a fixed one, so that a red run stays red;
// scripts/monkey.sh draws a new seed for every long run. The seed is printed at
// the start and in every failure, so a run can be replayed: the page's waits end
// at the event loop's next pass, and what the monkey does while a random page
// sound plays comes from a stream of its own, so the clock changes nothing else.
#include "testsupport.h"

#include "page/lineitem.h"
#include "widgets/filledrect.h"
#include "widgets/oval.h"
#include "widgets/statictext.h"
#include "page/infobox.h"
#include "shell/pageregistry.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <tuple>

using namespace testsupport;
using page::PageWindow;

namespace {

// Ends the run with the seed and the last events when one event never returns.
class Watchdog {
public:
    Watchdog(quint64 seed, int limitSeconds) : m_seed(seed), m_limit(limitSeconds) {
        m_thread = std::thread([this] { run(); });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void started(long index, const QString& what) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_index = index;
        m_what = what.toStdString();
        m_since = std::chrono::steady_clock::now();
    }

private:
    void run() {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_cv.wait_for(lock, std::chrono::seconds(1));
            if (!m_stop && std::chrono::steady_clock::now() - m_since > std::chrono::seconds(m_limit)) {
                std::fprintf(stderr, "monkey: event %ld (%s) has not returned after %d s; seed %llu\n", m_index,
                             m_what.c_str(), m_limit, static_cast<unsigned long long>(m_seed));
                std::fflush(stderr);
                std::abort();
            }
        }
    }
    quint64 m_seed;
    int m_limit;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    long m_index = -1;
    std::string m_what;
    std::chrono::steady_clock::time_point m_since = std::chrono::steady_clock::now();
};

constexpr quint64 kFixedSeed = 20261219;

} // namespace

class TestMonkey : public QObject {
    Q_OBJECT

    std::mt19937_64 m_rng;
    quint64 m_seed = 0;
    long m_index = 0;
    std::deque<QString> m_recent; // the last events, for a failure's message
    std::set<int> m_visited;
    int m_colouringReached = 0, m_fills = 0, m_randomWaits = 0, m_pageTurns = 0;
    QTemporaryDir m_dir;
    Watchdog* m_watchdog = nullptr;

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }

    void note(const QString& what) {
        m_recent.push_back(QStringLiteral("#%1 p%2 %3").arg(m_index).arg(sharedState().currentPage).arg(what));
        if (m_watchdog)
            m_watchdog->started(m_index, m_recent.back());
        if (m_recent.size() > 25)
            m_recent.pop_front();
    }

    QList<PageWindow*> livePages() const {
        QList<PageWindow*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PageWindow*>(w))
                out << p;
        return out;
    }

    // Every visible window that is not a page window: message boxes and the
    // Help, About, Preferences and Index windows. Qt lists its windows in no
    // fixed order; sorted, the same seed picks the same window.
    QList<QWidget*> otherWindows() const {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<PageWindow*>(w) && !qobject_cast<QMenu*>(w) &&
                !w->windowFlags().testFlag(Qt::Popup))
                out << w;
        auto key = [](QWidget* w) {
            const auto* box = qobject_cast<page::InfoBox*>(w);
            return std::tuple(QByteArray(w->metaObject()->className()), w->windowTitle(),
                              box ? box->textLabel()->text() : QString());
        };
        std::sort(out.begin(), out.end(), [&key](QWidget* a, QWidget* b) { return key(a) < key(b); });
        return out;
    }

    // A click where a child would click: on whatever control lies at the point.
    void clickIn(QWidget* top, QPoint at, QPoint releaseAt) {
        QWidget* target = top->childAt(at);
        if (!target)
            target = top;
        QPointer<QWidget> guard(target);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(top, at));
        if (guard)
            QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(top, releaseAt));
    }
    void clickIn(QWidget* top, QPoint at) { clickIn(top, at, at); }
    QPoint anywhere(QWidget* w) { return {pick(0, w->width() - 1), pick(0, w->height() - 1)}; }

    QWidget* keyTarget(PageWindow* page) const {
        if (QWidget* f = QApplication::focusWidget())
            return f;
        if (QWidget* a = QApplication::activeWindow())
            return a;
        return page;
    }

    void pressKey(PageWindow* page) {
        // Never Quit (Ctrl+Q); plain letters are safe once no menu is open.
        static const struct {
            char text; // a typed character, or 0 for the key below
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            const char* name;
        } keys[] = {
            {'d', Qt::Key_unknown, Qt::NoModifier, "d"},       {'l', Qt::Key_unknown, Qt::NoModifier, "l"},
            {'D', Qt::Key_unknown, Qt::ShiftModifier, "D"},    {'L', Qt::Key_unknown, Qt::ShiftModifier, "L"},
            {'x', Qt::Key_unknown, Qt::NoModifier, "x"},       {'a', Qt::Key_unknown, Qt::NoModifier, "a"},
            {'1', Qt::Key_unknown, Qt::NoModifier, "1"},       {' ', Qt::Key_unknown, Qt::NoModifier, "space"},
            {0, Qt::Key_Return, Qt::NoModifier, "return"},     {0, Qt::Key_Enter, Qt::NoModifier, "enter"},
            {0, Qt::Key_Escape, Qt::NoModifier, "escape"},     {0, Qt::Key_Tab, Qt::NoModifier, "tab"},
            {0, Qt::Key_Left, Qt::NoModifier, "left"},         {0, Qt::Key_Down, Qt::NoModifier, "down"},
            {0, Qt::Key_Backspace, Qt::NoModifier, "backspace"},
            {'p', Qt::Key_unknown, Qt::ControlModifier, "ctrl+p"}, {'h', Qt::Key_unknown, Qt::ControlModifier, "ctrl+h"},
            {',', Qt::Key_unknown, Qt::ControlModifier, "ctrl+,"},
        };
        const auto& k = keys[pick(0, int(std::size(keys)) - 1)];
        QWidget* target = chance(0.5) ? static_cast<QWidget*>(page) : keyTarget(page);
        note(QStringLiteral("key %1 to %2").arg(QLatin1String(k.name), QLatin1String(target->metaObject()->className())));
        if (k.text)
            QTest::keyClick(target, k.text, k.mods);
        else
            QTest::keyClick(target, k.key, k.mods);
    }

    // An open menu takes the next event: an item other than Quit, or Escape.
    void handlePopup(QWidget* popup) {
        auto* menu = qobject_cast<QMenu*>(popup);
        QList<QAction*> items;
        if (menu)
            for (QAction* a : menu->actions())
                if (!a->isSeparator() && a->isVisible() && a->objectName() != QLatin1String("FileQuit"))
                    items << a;
        if (!menu || items.isEmpty() || chance(0.3)) {
            note(QStringLiteral("escape from menu"));
            QTest::keyClick(popup, Qt::Key_Escape);
            if (QApplication::activePopupWidget() == popup)
                popup->close();
            return;
        }
        QAction* a = items[pick(0, int(items.size()) - 1)];
        note(QStringLiteral("menu click %1").arg(a->objectName()));
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(a).center());
    }

    void clickOnPage(PageWindow* w) {
        if (!w->isColouringMode() && chance(0.6)) {
            const page::PagePuzzle& pz = w->puzzle();
            if (pz.usedDots > 1) {
                if (chance(0.5)) {
                    const int i = pick(0, pz.usedDots - 2);
                    note(QStringLiteral("pair %1-%2").arg(i).arg(i + 1));
                    clickDot(w, i);
                    if (pages().liveWindow(sharedState().currentPage) == w)
                        clickDot(w, i + 1);
                } else {
                    const int i = pick(0, pz.usedDots - 1);
                    note(QStringLiteral("dot %1").arg(i));
                    clickDot(w, i);
                }
                return;
            }
        }
        if (w->isColouringMode() && chance(0.6)) {
            if (chance(0.2)) {
                // The colour circle and the D and L tools open their message boxes.
                const int t = pick(0, 2);
                QWidget* tool = t == 0 ? static_cast<QWidget*>(w->controls().currentColourOval())
                                       : t == 1 ? static_cast<QWidget*>(w->controls().darkerLabel()) : w->controls().lighterLabel();
                note(QStringLiteral("tool %1").arg(t == 0 ? "circle" : t == 1 ? "D" : "L"));
                QTest::mouseClick(tool, Qt::LeftButton, Qt::NoModifier, tool->rect().center());
            } else if (chance(0.4)) {
                const int n = pick(1, 20);
                note(QStringLiteral("swatch %1").arg(n));
                QTest::mouseClick(w->controls().swatch(n), Qt::LeftButton, Qt::NoModifier, QPoint(pick(0, 63), pick(0, 31)));
            } else {
                const QPoint at(12 + pick(0, 799), 8 + pick(0, 599));
                note(QStringLiteral("canvas %1,%2").arg(at.x()).arg(at.y()));
                ++m_fills;
                clickAt(w, at);
            }
            return;
        }
        // Anywhere in the window, the menu bar included.
        const QPoint at = anywhere(w);
        if (chance(0.15)) {
            const QPoint to = anywhere(w);
            note(QStringLiteral("drag %1,%2 to %3,%4").arg(at.x()).arg(at.y()).arg(to.x()).arg(to.y()));
            clickIn(w, at, to);
        } else {
            note(QStringLiteral("click %1,%2").arg(at.x()).arg(at.y()));
            clickIn(w, at);
        }
    }

    void clickOtherWindow() {
        const QList<QWidget*> others = otherWindows();
        if (others.isEmpty())
            return;
        QWidget* w = others[pick(0, int(others.size()) - 1)];
        if (chance(0.15)) {
            // The window's close box.
            note(QStringLiteral("close %1").arg(QLatin1String(w->metaObject()->className())));
            w->close();
            return;
        }
        QPoint at = anywhere(w);
        if (auto* box = qobject_cast<page::InfoBox*>(w); box && chance(0.4))
            at = box->okButton()->geometry().center();
        note(QStringLiteral("click %1 at %2,%3").arg(QLatin1String(w->metaObject()->className())).arg(at.x()).arg(at.y()));
        clickIn(w, at);
    }

    void pageButton(PageWindow* w) {
        const int b = pick(0, 2);
        QPushButton* button = b == 0 ? w->controls().backButton() : b == 1 ? w->controls().forwardButton() : w->controls().randomButton();
        note(QStringLiteral("button %1").arg(button->text()));
        ++m_pageTurns;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void menuCommand() {
        // Every item but Quit, which would end the run.
        QList<QAction*> items = menuActions();
        items.removeIf([](QAction* a) { return a->menuRole() == QAction::QuitRole; });
        QAction* a = items.at(pick(0, int(items.size()) - 1));
        note(QStringLiteral("menu %1").arg(a->objectName()));
        if (a->objectName().startsWith(QLatin1String("Go")))
            ++m_pageTurns;
        a->trigger();
    }

    void preferences() {
        // Sound mostly off: with it on, the random page button waits for its sound.
        if (chance(0.5)) {
            sharedState().soundOn = chance(0.1);
            note(QStringLiteral("sound %1").arg(sharedState().soundOn));
        } else {
            sharedState().printingEnabled = chance(0.5);
            note(QStringLiteral("printing %1").arg(sharedState().printingEnabled));
        }
    }

    void playPuzzle(PageWindow* w) {
        note(QStringLiteral("play the whole puzzle"));
        playWholePuzzle(w);
        if (chance(0.6) && w->isDotToDotFinished()) {
            note(QStringLiteral("wait for colouring"));
            waitForColouring(w);
        }
    }

    void oneEvent() {
        PageWindow* w = currentPage();
        if (QWidget* popup = QApplication::activePopupWidget()) {
            handlePopup(popup);
            return;
        }
        int r = pick(0, 999);
        // A colouring page is worth staying on: fewer page turns there.
        if (w->isColouringMode() && r >= 700 && r < 830 && chance(0.7))
            r = pick(0, 449);
        if (r < 450)
            clickOnPage(w);
        else if (r < 570)
            clickOtherWindow();
        else if (r < 700)
            pressKey(w);
        else if (r < 760)
            pageButton(w);
        else if (r < 830)
            menuCommand();
        else if (r < 880)
            preferences();
        else if (r < 885)
            playPuzzle(w);
        else if (w->isColouringMode()) {
            const int n = pick(1, 20);
            note(QStringLiteral("swatch %1").arg(n));
            QTest::mouseClick(w->controls().swatch(n), Qt::LeftButton);
        } else {
            clickOnPage(w);
        }
    }

    // While the random page sound plays, input is held back: keep pressing and
    // clicking (the way an impatient child does) until the turn has happened.
    bool waitOutRandomTurn() {
        auto waiting = [this] {
            for (PageWindow* p : livePages())
                if (p->waitingForRandomSound())
                    return p;
            return static_cast<PageWindow*>(nullptr);
        };
        PageWindow* old = waiting();
        if (!old)
            return true;
        ++m_randomWaits;
        // A few presses while the sound plays; then the sound ends, and the turn
        // must follow.
        const int presses = pick(1, 8);
        for (int i = 0; i < presses; ++i) {
            PageWindow* p = waiting();
            if (p != old || pages().liveWindowCount() != 1 || livePages().size() != 1)
                return false;
            if (pick(0, 1))
                clickIn(p, QPoint(pick(0, p->width() - 1), pick(0, p->height() - 1)));
            else
                QTest::keyClick(p, Qt::Key_D);
            settle();
        }
        endSounds();
        letWaitsEnd();
        return !waiting();
    }

    QString broken() {
        const int n = sharedState().currentPage;
        if (n < 1 || n > 100)
            return QStringLiteral("current page is %1").arg(n);
        if (pages().liveWindowCount() != 1)
            return QStringLiteral("%1 live page windows").arg(pages().liveWindowCount());
        PageWindow* w = pages().liveWindow(n);
        if (!w)
            return QStringLiteral("the live page window is not page %1's").arg(n);
        if (w->isClosed() || !w->isVisible())
            return QStringLiteral("page %1's window is not on show").arg(n);
        const QList<PageWindow*> alive = livePages();
        if (alive.size() != 1)
            return QStringLiteral("%1 page windows exist").arg(alive.size());
        // Until the target is reached the count stays under it. On the few pages
        // with one revealable pair more than the target, a pair found in the
        // finished wait still counts, so from then on the bound is the number of
        // lines the page can reveal.
        const page::PagePuzzle& pz = w->puzzle();
        int revealable = 0;
        for (int i = 0; i + 1 < pz.usedDots && i < pz.lines.size(); ++i)
            revealable += pz.lineAccepted(i);
        const int target = w->dotRules().linesToFinish();
        const int revealed = w->dotRules().revealedLineCount();
        if (revealed < 0 || (!w->isDotToDotFinished() && revealed >= target) ||
            (w->isDotToDotFinished() && (revealed < target || revealed > std::max(target, revealable))))
            return QStringLiteral("revealed line count %1 against its target %2 (finished %3, %4 revealable lines)")
                .arg(revealed)
                .arg(target)
                .arg(w->isDotToDotFinished())
                .arg(revealable);
        if (w->isColouringMode() && w->isDotToDotMode())
            return QStringLiteral("both dot-to-dot and colouring mode");
        const bool colouring = w->isColouringMode();
        for (int k = 1; k <= 20; ++k)
            if (w->controls().swatch(k)->isHidden() == colouring)
                return QStringLiteral("swatch %1 %2 in %3 mode")
                    .arg(k)
                    .arg(colouring ? "hidden" : "shown", colouring ? "colouring" : "dot-to-dot");
        if (w->controls().currentColourOval()->isHidden() == colouring || w->controls().darkerLabel()->isHidden() == colouring ||
            w->controls().lighterLabel()->isHidden() == colouring)
            return QStringLiteral("colour tools %1 in %2 mode")
                .arg(colouring ? "hidden" : "shown", colouring ? "colouring" : "dot-to-dot");
        if (!colouring) {
            int shown = 0;
            for (int i = 0; i < w->controls().lineCount(); ++i)
                shown += !w->controls().line(i)->isHidden();
            if (shown != revealed)
                return QStringLiteral("%1 lines shown, revealed line count %2").arg(shown).arg(revealed);
        }
        if (!env().messages.isEmpty())
            return QStringLiteral("the program said: %1").arg(env().messages.join(QStringLiteral(" | ")));
        return {};
    }

    QString failure(const QString& what) const {
        QStringList lines{QStringLiteral("seed %1, event %2: %3").arg(m_seed).arg(m_index).arg(what),
                          QStringLiteral("last events:")};
        for (const QString& e : m_recent)
            lines << QStringLiteral("  ") + e;
        return lines.join(QLatin1Char('\n'));
    }

private slots:
    void initTestCase() {
        m_seed = envNumber("VELK_MONKEY_SEED", kFixedSeed);
        m_rng.seed(m_seed);
        qInfo("monkey seed: VELK_MONKEY_SEED=%llu", static_cast<unsigned long long>(m_seed));
    }

    void cleanupTestCase() { stopProgram(); }

    void randomEventsKeepThePageRules() {
        const long events = long(envNumber("VELK_MONKEY_EVENTS", 3000));
        startProgram();
        QVERIFY(m_dir.isValid());
        env().pdfPath = m_dir.filePath(QStringLiteral("monkey.pdf"));
        QVERIFY(sharedState().randomPageSound);
        // Every random choice the program makes comes from the seeded stream too.
        env().pick = [this](int lo, int hi) { return pick(lo, hi); };
        QCOMPARE(broken(), QString());
        Watchdog watchdog(m_seed, 120);
        m_watchdog = &watchdog;
        const auto forget = qScopeGuard([this] { m_watchdog = nullptr; });
        for (m_index = 0; m_index < events; ++m_index) {
            const bool wasColouring = currentPage()->isColouringMode();
            oneEvent();
            settle();
            if (!waitOutRandomTurn())
                QFAIL(qPrintable(failure(QStringLiteral("the random page turn did not finish"))));
            const QString why = broken();
            if (!why.isEmpty())
                QFAIL(qPrintable(failure(why)));
            m_visited.insert(sharedState().currentPage);
            m_colouringReached += !wasColouring && currentPage()->isColouringMode();
            // The fakes record every note and word; only the messages are kept.
            env().notes.clear();
            env().spoken.clear();
            env().sounds.clear();
        }
        qInfo("monkey: %ld events, %d pages visited, %d page turns, %d colouring pages reached, %d canvas clicks, "
              "%d random-page waits",
              events, int(m_visited.size()), m_pageTurns, m_colouringReached, m_fills, m_randomWaits);
        if (events >= 100000)
            QCOMPARE(int(m_visited.size()), 100);
    }
};

QTEST_MAIN(TestMonkey)
#include "test_monkey.moc"
