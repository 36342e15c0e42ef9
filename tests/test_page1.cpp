// Page 1 played the way a child plays it: clicks on dots, keys, the palette,
// the picture, Print and the page buttons.
#include "testsupport.h"

#include "page/lineitem.h"
#include "page/pageprinter.h"
#include "page/tones.h"
#include "widgets/canvas.h"
#include "widgets/filledrect.h"
#include "widgets/oval.h"
#include "widgets/statictext.h"
#include "page/infobox.h"
#include "shell/pageregistry.h"
#include "shell/app.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <tuple>
#include <vector>

using namespace testsupport;
using page::PageWindow;

// Drives the running program through mouse clicks, keys and menu actions, then reads back the
// window, the shared state and the recorded notes, speech, sounds and messages. QtTest calls init
// and cleanup around every slot and every data row, so a case starts from a freshly opened page 1.
// Slots about dots work on that page directly, while slots about painting, boxes and printing
// first go through finishPage1, which plays the puzzle and waits for the same window to become the
// colouring page. Methods ending in _data supply the rows that the slot of the same name fetches.
// Outside events are steered through env(), which has to be set before the click or call that uses
// it.
class TestPage1 : public QObject {
    Q_OBJECT

private:
    // Looks the window up again on every call, because a page turn replaces it. A pointer taken
    // before a turn must not be used once the turn has gone through.
    PageWindow* w() { return currentPage(); }
    // Order matters: the page pairs up the clicks as they come, so {0, 1, 2, 3} gives other lines
    // than {0, 1, 1, 2}.
    void clickDots(const QList<int>& dots) {
        for (int d : dots)
            clickDot(w(), d);
    }
    // Hands back null when the colouring page did not come up. A QVERIFY in here could not end the
    // calling slot, so callers check the result themselves.
    PageWindow* finishPage1() {
        PageWindow* p = w();
        playWholePuzzle(p);
        if (!waitForColouring(p))
            return nullptr;
        return p;
    }

private slots:
    void init() { startProgram(); }
    void cleanup() { stopProgram(); }

    void opensOnPage1AsAtLaunch() {
        // There must be exactly one page window, since page turns later in this class are judged
        // by this count staying at 1.
        QCOMPARE(pages().liveWindowCount(), 1);
        PageWindow* p = w();
        QVERIFY(p);
        QCOMPARE(sharedState().currentPage, 1);
        QVERIFY(sharedState().soundOn);
        QVERIFY(!sharedState().printingEnabled);
        // While the dots are played the content ends at x 835. The swatches reach from 825 to 889,
        // so they fit once completion widens the content to 895.
        QCOMPARE(p->content()->width(), 835);
        QCOMPARE(p->content()->height(), 685);
        QCOMPARE(p->windowTitle(), QStringLiteral("Velk Dottaroo"));
        QCOMPARE(p->controls().pageNumberLabel()->text(), QStringLiteral("Page 1 of 100"));
        QCOMPARE(p->controls().captionLabel()->text(), QStringLiteral("Connect the dots."));
        QCOMPARE(p->controls().pageNumberLabel()->textSize(), 18);
        QCOMPARE(p->controls().darkerLabel()->textSize(), 10);
        // Page 1 uses 26 of the 36 dots, lettered from A: i = 0 gives "A" and i = 25 gives "Z".
        // The loop after this one checks that the ten left over stay hidden.
        for (int i = 0; i < 26; ++i) {
            QVERIFY(!p->controls().dot(i)->isHidden());
            QCOMPARE(p->controls().label(page::kLetterLabels, i)->text(), QString(QChar('A' + i)));
            QVERIFY(p->controls().label(page::kLetterLabels, i)->isBold());
            QCOMPARE(p->controls().label(page::kLetterLabels, i)->textSize(), 18);
        }
        for (int i = 26; i < 36; ++i)
            QVERIFY(p->controls().dot(i)->isHidden());
        for (int i = 0; i < 36; ++i)
            QVERIFY(p->controls().line(i)->isHidden());
        // Swatches are numbered from 1 to 20, unlike dots, lines and labels, which start at 0.
        for (int n = 1; n <= 20; ++n)
            QVERIFY(p->controls().swatch(n)->isHidden());
        QVERIFY(p->controls().currentColourOval()->isHidden());
        for (int i = 0; i < 4; ++i)
            QVERIFY(!p->controls().frameBar(i)->isHidden());
        // The layout read back from the live window: the canvas, a dot and a
        // label from page 1's data (in canvas coordinates), and every fixed control.
        const std::vector<std::tuple<const char*, QWidget*, QRect>> layout = {
            {"canvas", p->controls().canvas(), {12, 8, 800, 600}},
            {"dot 0", p->controls().dot(0), {146, 388, 13, 13}},
            {"label Z", p->controls().label(page::kLetterLabels, 25), {122, 372, 22, 20}},
            {"back", p->controls().backButton(), {12, 651, 70, 22}},
            {"forward", p->controls().forwardButton(), {86, 651, 70, 22}},
            {"random", p->controls().randomButton(), {160, 651, 70, 22}},
            {"page number", p->controls().pageNumberLabel(), {13, 617, 240, 31}},
            {"caption", p->controls().captionLabel(), {208, 617, 605, 26}},
            {"current colour", p->controls().currentColourOval(), {833, 626, 49, 49}},
            {"D", p->controls().darkerLabel(), {823, 625, 12, 12}},
            {"L", p->controls().lighterLabel(), {879, 625, 12, 12}},
            {"swatch 16", p->controls().swatch(16), {825, 1, 64, 32}},
            {"swatch 17", p->controls().swatch(17), {825, 32, 64, 32}},
            {"swatch 18", p->controls().swatch(18), {825, 63, 64, 32}},
            {"swatch 19", p->controls().swatch(19), {825, 94, 64, 32}},
            {"swatch 20", p->controls().swatch(20), {825, 124, 64, 32}},
            {"swatch 1", p->controls().swatch(1), {825, 154, 64, 32}},
            {"swatch 2", p->controls().swatch(2), {825, 185, 64, 32}},
            {"swatch 3", p->controls().swatch(3), {825, 216, 64, 32}},
            {"swatch 4", p->controls().swatch(4), {825, 247, 64, 32}},
            {"swatch 5", p->controls().swatch(5), {825, 278, 64, 32}},
            {"swatch 6", p->controls().swatch(6), {825, 309, 64, 32}},
            {"swatch 7", p->controls().swatch(7), {825, 340, 64, 32}},
            {"swatch 8", p->controls().swatch(8), {825, 371, 64, 32}},
            {"swatch 9", p->controls().swatch(9), {825, 402, 64, 32}},
            {"swatch 10", p->controls().swatch(10), {825, 433, 64, 32}},
            {"swatch 11", p->controls().swatch(11), {825, 464, 64, 32}},
            {"swatch 12", p->controls().swatch(12), {825, 495, 64, 32}},
            {"swatch 13", p->controls().swatch(13), {825, 526, 64, 32}},
            {"swatch 14", p->controls().swatch(14), {825, 557, 64, 32}},
            {"swatch 15", p->controls().swatch(15), {825, 588, 64, 32}},
            {"frame top", p->controls().frameBar(0), {9, 3, 805, 5}},
            {"frame bottom", p->controls().frameBar(1), {9, 608, 805, 5}},
            {"frame left", p->controls().frameBar(2), {7, 3, 5, 610}},
            {"frame right", p->controls().frameBar(3), {812, 3, 5, 610}},
        };
        // geometry() is relative to the parent widget, which is why the dot and the label are
        // listed in canvas coordinates. The canvas itself stands at (12, 8), so picture pixel (x,
        // y) is clicked at (x + 12, y + 8) throughout these tests.
        for (const auto& [name, control, rect] : layout) {
            // The null check comes before geometry() is read, and the row's name goes into both
            // failure texts because the line number is the same for all rows.
            QVERIFY2(control, name);
            QVERIFY2(control->geometry() == rect,
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                    .arg(QLatin1String(name))
                                    .arg(control->x())
                                    .arg(control->y())
                                    .arg(control->width())
                                    .arg(control->height())));
        }
        // The first opening at launch climbs from note 0 to 50, and the tone timer plays it.
        QCOMPARE(sharedState().tone, 50);
        // first() needs an entry in the list, so an empty record has to fail here before the next
        // lines read it.
        QVERIFY(!env().notes.isEmpty());
        QCOMPARE(env().notes.first().note, 50);
        QCOMPARE(env().notes.first().velocity, 127);
        QCOMPARE(sharedState().instrument, 122);
        // These are tested as pointers: the sounds must be loaded, or tests that wait for the
        // random sound would have nothing to wait for.
        QVERIFY(sharedState().chime && sharedState().pageBackSound &&
                sharedState().pageForwardSound && sharedState().randomPageSound);
    }

    // Line n joins dots n and n + 1, so a line carries the number of its lower dot. The columns
    // are the dots clicked, the lines that must show afterwards, and how many lines the rules have
    // counted.
    void pairing_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<int>("count");
        QTest::newRow("forward pair") << QList<int>{12, 13} << QList<int>{12} << 1;
        QTest::newRow("backward pair") << QList<int>{13, 12} << QList<int>{12} << 1;
        // The second round finds a line that is already shown, so the count has to stay at 1.
        QTest::newRow("pair again counts nothing") << QList<int>{12, 13, 12, 13} << QList<int>{12} << 1;
        QTest::newRow("not neighbours") << QList<int>{5, 7} << QList<int>{} << 0;
        QTest::newRow("four in a row") << QList<int>{0, 1, 2, 3} << QList<int>{0, 2} << 2;
        QTest::newRow("then the middle") << QList<int>{0, 1, 2, 3, 1, 2} << QList<int>{0, 1, 2} << 3;
        QTest::newRow("miss moves the open pair") << QList<int>{0, 2, 3} << QList<int>{2} << 1;
        QTest::newRow("same dot twice") << QList<int>{4, 4} << QList<int>{} << 0;
        // Repeating the shared dot starts the next pair with it: 0-1, 1-2 and 2-3 give three lines
        // in a row.
        QTest::newRow("chain") << QList<int>{0, 1, 1, 2, 2, 3} << QList<int>{0, 1, 2} << 3;
        // Dot 25 is the last letter, so 24 is the highest line of page 1, and 25 lines complete
        // the puzzle.
        QTest::newRow("last pair") << QList<int>{25, 24} << QList<int>{24} << 1;
    }
    // Both the visible lines and the count are compared, since a line counted twice would look
    // right on the page while the count ran ahead.
    void pairing() {
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, lines);
        QFETCH(int, count);
        clickDots(clicks);
        QCOMPARE(shownLines(w()), lines);
        QCOMPARE(w()->dotRules().revealedLineCount(), count);
    }

    // Every control that takes a click takes it from any mouse button.
    void anyButtonClicks_data() {
        // The first column picks the branch in anyButtonClicks. The second holds the mouse button
        // as an int, which is cast back there.
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("button");
        QTest::newRow("dots, right") << "dot" << int(Qt::RightButton);
        QTest::newRow("dots, middle") << "dot" << int(Qt::MiddleButton);
        QTest::newRow("caption, right") << "caption" << int(Qt::RightButton);
        QTest::newRow("swatch, right") << "swatch" << int(Qt::RightButton);
        QTest::newRow("swatch, middle") << "swatch" << int(Qt::MiddleButton);
        QTest::newRow("canvas, right") << "canvas" << int(Qt::RightButton);
        QTest::newRow("canvas, middle") << "canvas" << int(Qt::MiddleButton);
        QTest::newRow("current colour, right") << "oval" << int(Qt::RightButton);
        QTest::newRow("D, middle") << "D" << int(Qt::MiddleButton);
        QTest::newRow("L, right") << "L" << int(Qt::RightButton);
    }
    void anyButtonClicks() {
        QFETCH(QString, control);
        QFETCH(int, button);
        const auto b = Qt::MouseButton(button);
        PageWindow* p = w();
        // Dots and the caption are tried first, on the page as it opens. The remaining controls
        // are hidden until the puzzle is finished.
        if (control == QLatin1String("dot")) {
            clickDot(p, 12, b);
            clickDot(p, 13, b);
            QCOMPARE(shownLines(w()), QList<int>{12});
            return;
        }
        if (control == QLatin1String("caption")) {
            // The caption covers x 208 to 812 and y 617 to 642, so this point lies near its right
            // end, far from any text that starts at the left.
            clickAt(p, QPoint(800, 625), b);
            QCOMPARE(env().spoken.size(), 1);
            return;
        }
        QVERIFY(finishPage1());
        if (control == QLatin1String("swatch") || control == QLatin1String("canvas")) {
            // The point (855, 169) is inside swatch 1, at (825, 154) and 64 by 32 in size. In the
            // canvas rows the swatch is picked with the left button, so that the later canvas
            // click alone tests the other button.
            clickAt(p, QPoint(825 + 30, 154 + 15), control == QLatin1String("swatch") ? b : Qt::LeftButton);
            QCOMPARE(p->selectedColour(), QColor(255, 0, 0));
            if (control == QLatin1String("canvas")) {
                // whitePixel answers in picture coordinates. The click needs the canvas offset
                // added, while pixelAt takes the point as it is.
                const QPoint at = whitePixel(p);
                clickAt(p, at + QPoint(12, 8), b);
                QCOMPARE(pixelAt(p, at.x(), at.y()), 0xff0000u);
            }
            return;
        }
        // Each point is the middle of its control: half of 49 is 24 for the oval, half of 12 is 6
        // for the letters D and L.
        const QMap<QString, std::pair<QPoint, page::BoxKind>> boxes = {
            {"oval", {QPoint(833 + 24, 626 + 24), page::BoxKind::CurrentColour}},
            {"D", {QPoint(823 + 6, 625 + 6), page::BoxKind::Darker}},
            {"L", {QPoint(879 + 6, 625 + 6), page::BoxKind::Lighter}},
        };
        clickAt(p, boxes[control].first, b);
        // The namespace has to be spelled out because the local map above hides the boxes()
        // helper.
        QVERIFY(testsupport::boxes().live(boxes[control].second));
    }

    void clicksOnLabelsLinesAndBarsDoNothing() {
        PageWindow* p = w();
        clickDots({12, 13});
        // Taken after a completed pair. If one of the clicks below passed for a dot, this position
        // within the pair or the line count would move.
        const int before = p->dotRules().clickInPair();
        // A label, a revealed line away from its dots, a frame bar, the page number.
        clickAt(p, QPoint(151 + 5, 412 + 10));
        // The middle of the revealed line, (503, 258): far enough from both ends that neither dot
        // is under the pointer.
        clickAt(p, QPoint((489 + 517) / 2, (245 + 271) / 2));
        // The top bar covers y 3 to 7, so y 5 hits the bar and not the canvas beneath it.
        clickAt(p, QPoint(400, 5));
        clickAt(p, QPoint(30, 630));
        QCOMPARE(p->dotRules().clickInPair(), before);
        QCOMPARE(p->dotRules().revealedLineCount(), 1);
        QVERIFY(!p->isColouringMode());
    }

    void flashColoursAndReset() {
        PageWindow* p = w();
        // The next two random draws, one for each clicked dot: 3 gives blue for the first and 5
        // gives (100, 255, 0) for the second. Dots 3 and 9 are no neighbours, so no line comes
        // into play.
        env().randoms = {3, 5};
        clickDots({3, 9});
        QCOMPARE(p->controls().dot(3)->fillColor(), QColor(0, 0, 255));
        QCOMPARE(p->controls().dot(9)->fillColor(), QColor(100, 255, 0));
        // The first comparison waits for the flash to end. The second does not wait, so both dots
        // must turn black in the same step, and after it the timer must have stopped.
        QTRY_COMPARE_WITH_TIMEOUT(p->controls().dot(3)->fillColor(), QColor(Qt::black), 1000);
        QCOMPARE(p->controls().dot(9)->fillColor(), QColor(Qt::black));
        QVERIFY(!p->flashTimer()->isActive());
    }

    // The program's waits, read from a page opened as the program opens it
    // (no test waits them out): a dot's flash, each tick of the tone, the pause
    // before the colouring page.
    void waitsHaveTheirDesignLengths() {
        // A default-constructed SharedState holds the scale the program itself uses. It has to be
        // put back before the page is opened again, so that the intervals read below come from a
        // page opened under it.
        sharedState().intervalScale = state::SharedState().intervalScale;
        pages().closePage(1);
        // Lets the closed window go before the same page number is opened again.
        settle();
        pages().openPage(1);
        PageWindow* p = w();
        QVERIFY(p);
        QCOMPARE(p->flashTimer()->interval(), 250);
        QCOMPARE(p->tones()->timer()->interval(), 150);
        QCOMPARE(p->completionTimer()->interval(), 750);
    }

    void tonesFollowTheHeight() {
        PageWindow* p = w();
        // The launch tone shares the tone timer with the clicks. Without this wait its notes would
        // land in the record after it is cleared and be taken for click tones.
        QTRY_VERIFY_WITH_TIMEOUT(!p->tones()->timer()->isActive(), 1000); // the launch tone
        env().notes.clear();
        // First click of a visit compares with height 0: lower, so 50 stays 50.
        clickDot(p, 15); // Top 161
        QCOMPARE(sharedState().tone, 50);
        clickDot(p, 14); // Top 200, lower again, line 14 found
        QCOMPARE(sharedState().tone, 50);
        // The signal note sounds at once, on its own player.
        QVERIFY(!env().notes.isEmpty());
        // The signal note is the newest entry at this moment. Its player number is kept, because
        // it is what tells signal notes from click tones further down.
        const NoteEvent signal = env().notes.last();
        QCOMPARE(signal.note, 120);
        QCOMPARE(signal.velocity, 90);
        QCOMPARE(signal.instrument, 113);
        // A smaller Top means higher on the page: 177 is above the 200 of dot 14, so the tone
        // climbs by one from 50 to 51.
        clickDot(p, 16); // Top 177: higher than 200's reference? reference is dot 16 vs 14
        QCOMPARE(sharedState().tone, 51);
        // The tone timer plays the note, then silences 50..90 and stops.
        QTRY_VERIFY_WITH_TIMEOUT(!p->tones()->timer()->isActive(), 1000);
        QVector<NoteEvent> tones;
        // Leaves the click tones by dropping what came from the signal's player. The first of them
        // is 51: the 50 set by the two earlier clicks was still waiting for the timer when the
        // third click replaced it.
        for (const NoteEvent& e : env().notes)
            if (e.player != signal.player)
                tones << e;
        // One note played plus 41 silenced ones, since 50 to 90 with both ends is 41 notes.
        QVERIFY(tones.size() >= 42);
        QCOMPARE(tones.first().note, 51);
        QCOMPARE(tones.first().velocity, 127);
        QCOMPARE(tones.first().instrument, 122);
        int silenced = 0;
        for (const NoteEvent& e : tones)
            silenced += e.velocity == 0 && e.note >= 50 && e.note <= 90;
        // Silencing must come in whole sweeps of 41 notes. The remainder allows more than one
        // sweep, and the next line demands at least one.
        QCOMPARE(silenced % 41, 0);
        QVERIFY(silenced >= 41);
    }

    void turningThePageSilencesItsPlayers() {
        PageWindow* p = w();
        // Once the launch tone has run out, the click below is the only thing the tone timer has
        // to play.
        QTRY_VERIFY_WITH_TIMEOUT(!p->tones()->timer()->isActive(), 1000);
        env().notes.clear();
        clickDots({15, 14}); // line 14: the signal note sounds at once
        clickDot(p, 16);     // and a click tone waits for the tone timer
        QVERIFY(!env().notes.isEmpty());
        QVERIFY(env().silenced.isEmpty());
        // A set of player numbers, so several notes from one player count once. It holds one
        // number here because the click tone has not been handed to its player yet.
        QSet<int> players;
        for (const NoteEvent& e : env().notes)
            players << e.player;
        QCOMPARE(players.size(), 1); // only the signal note so far
        // No event loop runs between the last click and this call, so the click tone is still
        // waiting when the page closes.
        p->turnForward();   // before the tone timer has ticked
        settle();
        // Both players of the page that closed were told to end their notes,
        // the signal note's among them, although it is never silenced otherwise.
        QCOMPARE(env().silenced.size(), 2);
        // Two entries alone could be one player told twice. This line finds the signal's player
        // among them, and the set in the next line shows that the two numbers differ.
        QVERIFY(env().silenced.contains(*players.begin()));
        QCOMPARE(QSet<int>(env().silenced.begin(), env().silenced.end()).size(), 2);
    }

    void soundOffKeepsTheNote() {
        PageWindow* p = w();
        sharedState().soundOn = false;
        // A value away from the floor of 50, so that a step in either direction would show.
        sharedState().tone = 60;
        env().notes.clear();
        clickDots({15, 14});
        // Silence must not touch the puzzle: the pair still finds its line, while the tone neither
        // falls for the lower dot nor moves otherwise.
        QCOMPARE(p->dotRules().revealedLineCount(), 1);
        QCOMPARE(sharedState().tone, 60);
        letWaitsEnd();
        // Entries with velocity 0 are allowed, because they end notes and do not sound any.
        for (const NoteEvent& e : env().notes)
            QVERIFY(e.velocity == 0);
    }

    void captionIsSpokenWithoutInterrupting() {
        PageWindow* p = w();
        QTest::mouseClick(p->controls().captionLabel(), Qt::LeftButton);
        QCOMPARE(env().spoken.size(), 1);
        QCOMPARE(env().spoken[0].text, QStringLiteral("Connect the dots."));
        // The caption waits for speech already under way, whereas the message boxes cut it off.
        QVERIFY(!env().spoken[0].interrupt);
        sharedState().soundOn = false;
        QTest::mouseClick(p->controls().captionLabel(), Qt::LeftButton);
        // The count stays at 1: with sound off the second click adds no speech.
        QCOMPARE(env().spoken.size(), 1);
    }

    void completionTurnsIntoColouringPage() {
        PageWindow* p = w();
        playWholePuzzle(p);
        QCOMPARE(p->dotRules().revealedLineCount(), 25);
        // The state between the two modes: the puzzle is finished, dot-to-dot mode is over, but
        // colouring has not begun until the completion timer fires.
        QVERIFY(p->isDotToDotFinished());
        QVERIFY(!p->isDotToDotMode());
        QVERIFY(!p->isColouringMode());
        QVERIFY(p->completionTimer()->isActive());
        // During the wait the dots still show and Print does nothing.
        QVERIFY(!p->controls().dot(0)->isHidden());
        // Neither box may open in this state, since printing is refused without a word until the
        // page has turned into a colouring page.
        QVERIFY(!p->print());
        QVERIFY(!boxes().live(page::BoxKind::PrintingUnavailable));
        QVERIFY(!boxes().live(page::BoxKind::PrintingDisabled));
        QVERIFY(waitForColouring(p));
        QVERIFY(env().sounds.contains(QStringLiteral("chimeWav.wav")));
        // The content grows from 835 to 895, which makes room for the palette, the oval and the
        // two letters.
        QCOMPARE(p->content()->width(), 895);
        for (int n = 1; n <= 20; ++n) {
            QVERIFY(!p->controls().swatch(n)->isHidden());
            QVERIFY(p->controls().swatch(n)->isEnabled());
        }
        QVERIFY(!p->controls().currentColourOval()->isHidden());
        QCOMPARE(p->controls().currentColourOval()->fillColor(), QColor(Qt::white));
        QVERIFY(!p->controls().darkerLabel()->isHidden());
        QVERIFY(!p->controls().lighterLabel()->isHidden());
        QCOMPARE(p->controls().captionLabel()->text(), QStringLiteral("A Slice of Pizza"));
        // The launch instrument was 122, so completion changes the instrument for the tones that
        // follow.
        QCOMPARE(sharedState().instrument, 9);
        for (int i = 0; i < 36; ++i) {
            QVERIFY(p->controls().dot(i)->isHidden());
            QVERIFY(!p->controls().dot(i)->isEnabled());
            // Used dots are parked at x 920, beyond the 895 wide content, besides being hidden and
            // disabled. mapTo gives the place in content coordinates whichever widget is the
            // parent.
            QCOMPARE(p->controls().dot(i)->mapTo(p->content(), QPoint(0, 0)), QPoint(920, 25));
            QVERIFY(p->controls().line(i)->isHidden());
            // For a line, left() and top() are compared and not the widget's own position. mapTo
            // minus pos() yields the parent's origin within the content, and adding left() and
            // top() gives the line's recorded place in the same coordinates as the dots.
            QCOMPARE(p->controls().line(i)->mapTo(p->content(), QPoint(0, 0)) - p->controls().line(i)->pos() +
                         QPoint(p->controls().line(i)->left(), p->controls().line(i)->top()),
                     QPoint(920, 25));
        }
        for (int i = 0; i < 26; ++i) {
            QVERIFY(p->controls().label(page::kLetterLabels, i)->isHidden());
            // The labels are parked below the content, which is 685 high, and not to its right
            // like the dots.
            QCOMPARE(p->controls().label(page::kLetterLabels, i)->mapTo(p->content(), QPoint(0, 0)), QPoint(12, 724));
        }
        QVERIFY(!p->completionTimer()->isActive());
    }

    // Every way of leaving a page during the finished wait: the old window never
    // becomes a colouring page, and the page that opens starts its puzzle.
    void leavingDuringTheWaitNeverTurns_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("newPage");
        // Page numbers form a ring of 100, so back from page 1 leads to 100. The random row gets
        // its 57 from the draw set in the test.
        QTest::newRow("closed by number, then opened") << "close" << 1;
        QTest::newRow("back") << "back" << 100;
        QTest::newRow("forward") << "forward" << 2;
        QTest::newRow("random, its sound longer than the wait") << "random" << 57;
        QTest::newRow("Go to Page") << "go" << 30;
    }
    void leavingDuringTheWaitNeverTurns() {
        QFETCH(QString, how);
        QFETCH(int, newPage);
        PageWindow* p = w();
        playWholePuzzle(p);
        QVERIFY(p->completionTimer()->isActive());
        // The QPointer turns null when the window is deleted, which lets the test see that the old
        // page is really gone and not merely hidden.
        QPointer<PageWindow> old(p);
        // The spy keeps its record after the timer is destroyed with its window, so the check at
        // the end covers the whole time of the test.
        QSignalSpy ticks(p->completionTimer(), &QTimer::timeout);
        if (how == QLatin1String("close")) {
            pages().closePage(1);
            settle();
            QVERIFY(!old);
            // Waits past the moment the old timer would have fired before page 1 opens again, so a
            // late tick would show up in the spy.
            letWaitsEnd();
            pages().openPage(1);
        } else if (how == QLatin1String("back")) {
            QTest::mouseClick(p->controls().backButton(), Qt::LeftButton);
        } else if (how == QLatin1String("forward")) {
            QTest::mouseClick(p->controls().forwardButton(), Qt::LeftButton);
        } else if (how == QLatin1String("random")) {
            QVERIFY(sharedState().randomPageSound);
            env().randoms = {newPage};
            QTest::mouseClick(p->controls().randomButton(), Qt::LeftButton);
            // The random button does not turn the page at once. The old window stays open as long
            // as its sound plays, which makes this the one row where the finished wait could run
            // out on a live page.
            QVERIFY(p->waitingForRandomSound());
            // Past the end of the wait, the random sound still plays.
            letWaitsEnd();
            QVERIFY(p->waitingForRandomSound());
            QVERIFY(old);
            QVERIFY(!old->isColouringMode());
            QCOMPARE(old->content()->width(), 835);
            // Lets the random sound play to its end, which is what finally releases the page turn.
            endSounds();
        } else {
            menuAction(QStringLiteral("Go%1").arg(newPage))->trigger();
        }
        // The old window is deleted and the new one opened over several passes of the event loop,
        // so both conditions are polled together.
        QTRY_VERIFY(!old && pages().liveWindow(newPage));
        // A second full wait, with the new page open: nothing left over from the old page may
        // change its mode, its lines or its width.
        letWaitsEnd();
        QVERIFY(ticks.isEmpty());
        QCOMPARE(sharedState().currentPage, newPage);
        QCOMPARE(pages().liveWindowCount(), 1);
        QVERIFY(w()->isDotToDotMode());
        QVERIFY(!w()->isColouringMode());
        QCOMPARE(w()->dotRules().revealedLineCount(), 0);
        QCOMPARE(w()->content()->width(), 835);
    }

    // A new working picture that cannot be had: its message, the end of the run,
    // and a canvas that never shows a freed picture, also while the message
    // box is up (it repaints the window meanwhile).
    void newPictureFailed_data() {
        QTest::addColumn<bool>("atCompletion");
        QTest::addColumn<QString>("message");
        QTest::newRow("page opening") << false << "New Picture Failed. [104-1]";
        QTest::newRow("completion") << true << "New Picture Failed. [104-2]";
    }
    void newPictureFailed() {
        QFETCH(bool, atCompletion);
        QFETCH(QString, message);
        // Ending the run deletes the page, so a plain pointer could not be tested at the end.
        QPointer<PageWindow> p = w();
        QSignalSpy ended(&program(), &shell::App::runEnded);
        bool shownPictureLive = false;
        // Called while the message is up. A failed QVERIFY in here leaves just the lambda, so the
        // finding is stored in a variable that the slot checks afterwards.
        env().onMessage = [&](const QString&) {
            // When opening fails, the page concerned is page 2, which must already be registered
            // as live at this point. At completion it is page 1.
            PageWindow* page = atCompletion ? p.data() : pages().liveWindow(2);
            QVERIFY(page);
            const QImage* shown = page->controls().canvas()->backdrop();
            // The canvas must point at the picture its page holds at this moment. With an old
            // pointer, the repaint that follows would read freed memory.
            shownPictureLive = shown == page->picture();
            // The box's own event loop would let the window paint.
            page->controls().canvas()->repaint();
            page->controls().canvas()->grab();
        };
        // Set after page 1 has opened, so page 1 has its first picture and the next request for
        // one is the one that fails.
        env().failNewPicture = true;
        if (atCompletion) {
            playWholePuzzle(p);
            // The new picture is asked for when the finished wait ends, so the failure does not
            // come before this call.
            letWaitsEnd();
        } else {
            sharedState().currentPage = 2;
            pages().openPage(2);
        }
        // The handler captures locals of this slot by reference, so it has to be removed before
        // they go out of scope.
        env().onMessage = nullptr;
        env().failNewPicture = false;
        // Comparing the whole list also shows that the message came once and that no other
        // followed it.
        QCOMPARE(env().messages, QStringList{message});
        QCOMPARE(ended.size(), 1);
        // The run ends with code 1, which marks it as failed.
        QCOMPARE(ended.first().first().toInt(), 1);
        QVERIFY(shownPictureLive);
        // The run is over: no page is left open.
        settle();
        QVERIFY(!p);
        QCOMPARE(pages().liveWindowCount(), 0);
    }

    void darkerAndLighter_data() {
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QColor>("result");
        // One step darker takes 5 from every channel with a floor of 10. The floor also lifts
        // channels that were below it: (255, 0, 0) becomes (250, 10, 10).
        QTest::newRow("darker red") << QColor(255, 0, 0) << "d" << QColor(250, 10, 10);
        QTest::newRow("darker twice") << QColor(255, 0, 0) << "dD" << QColor(245, 10, 10);
        // 14 - 5 is 9 and is held at 10, 15 - 5 is exactly 10, and 16 - 5 is 11.
        QTest::newRow("darker near floor") << QColor(14, 15, 16) << "d" << QColor(10, 10, 11);
        QTest::newRow("darker at floor") << QColor(10, 10, 10) << "D" << QColor(10, 10, 10);
        // One step lighter adds 5 with a ceiling of 255: 253 and 251 would give 258 and 256 and
        // are both held at 255, while 0 becomes 5.
        QTest::newRow("lighter") << QColor(253, 0, 251) << "l" << QColor(255, 5, 255);
        QTest::newRow("lighter white") << QColor(255, 255, 255) << "L" << QColor(255, 255, 255);
        QTest::newRow("other keys") << QColor(100, 100, 100) << "xq1 " << QColor(100, 100, 100);
    }
    void darkerAndLighter() {
        QFETCH(QColor, start);
        QFETCH(QString, keys);
        QFETCH(QColor, result);
        PageWindow* p = finishPage1();
        QVERIFY(p);
        // The start colour is put straight onto the oval, since the keys work from the colour
        // shown there and most of these starts are on no swatch the test could click.
        p->controls().currentColourOval()->setFillColor(start);
        for (QChar k : keys)
            QTest::keyClick(p, k.toLatin1());
        QCOMPARE(p->controls().currentColourOval()->fillColor(), result);
        // Where the keys change nothing, the oval was set by hand and the selected colour may
        // still be the earlier one, so the two are not compared.
        if (start != result)
            QCOMPARE(p->selectedColour(), result);
        // The swatches keep their own colours.
        QCOMPARE(p->controls().swatch(1)->fillColor().rgb() & 0xffffff, page::Colouring::swatch(1)->color.rgb() & 0xffffff);
    }

    void keysDoNothingBeforeColouring() {
        PageWindow* p = w();
        QTest::keyClick(p, 'd');
        QTest::keyClick(p, 'l');
        // White would have become (250, 250, 250) if the D key had worked here.
        QCOMPARE(p->controls().currentColourOval()->fillColor(), QColor(Qt::white));
        QCOMPARE(p->selectedColour(), QColor(Qt::white));
    }

    void swatchesFillsAndTheirTones() {
        PageWindow* p = finishPage1();
        QVERIFY(p);
        const QPoint at = whitePixel(p);
        // The search answers a negative x when it finds no white pixel, and the clicks below would
        // then miss the picture.
        QVERIFY(at.x() >= 0);
        // White paint on a white region fills nothing.
        clickAt(p, at + QPoint(12, 8));
        QCOMPARE(pixelAt(p, at.x(), at.y()), 0xffffffu);
        // Top swatch plays 88, bottom 50; the red swatch paints red.
        QTest::mouseClick(p->controls().swatch(16), Qt::LeftButton);
        // The column starts with swatch 16 at the top and ends with 15 at the bottom, so the
        // number of a swatch does not tell its height or its tone.
        QCOMPARE(sharedState().tone, 88);
        QTest::mouseClick(p->controls().swatch(15), Qt::LeftButton);
        QCOMPARE(sharedState().tone, 50);
        QTest::mouseClick(p->controls().swatch(1), Qt::LeftButton);
        QCOMPARE(p->selectedColour(), QColor(255, 0, 0));
        QCOMPARE(p->controls().currentColourOval()->fillColor(), QColor(255, 0, 0));
        clickAt(p, at + QPoint(12, 8));
        QCOMPARE(pixelAt(p, at.x(), at.y()), 0xff0000u);
        // Darker, then fill again: the region takes the new colour.
        QTest::keyClick(p, 'd');
        clickAt(p, at + QPoint(12, 8));
        // The fill took the darkened red, (250, 10, 10), which is 0xfa0a0a. It also shows that a
        // region already painted can be filled again.
        QCOMPARE(pixelAt(p, at.x(), at.y()), 0xfa0a0au);
        // The canvas shows the working picture itself.
        QImage shown = p->controls().canvas()->grab().toImage();
        // The grab covers the canvas alone, so the picture point is used without the offset of
        // (12, 8).
        QCOMPARE(shown.pixel(at) & 0xffffff, 0xfa0a0au);
        // Black outlines are never filled.
        QPoint black(-1, -1);
        // The inner break leaves one column only. The outer loop stops because its condition asks
        // for black.x() to be still negative.
        for (int x = 0; x < 800 && black.x() < 0; ++x)
            for (int y = 0; y < 600; ++y)
                if (pixelAt(p, x, y) == 0) {
                    black = {x, y};
                    break;
                }
        QVERIFY(black.x() >= 0);
        // The selected colour is still the dark red, so a fill of the outline would be visible in
        // the pixel.
        clickAt(p, black + QPoint(12, 8));
        QCOMPARE(pixelAt(p, black.x(), black.y()), 0u);
    }

    void releaseOutsideThePictureFillsNothing() {
        PageWindow* p = finishPage1();
        QVERIFY(p);
        const QPoint at = whitePixel(p);
        // White paint fills nothing, so without picking a swatch first the test would pass for the
        // wrong reason.
        QTest::mouseClick(p->controls().swatch(8), Qt::LeftButton);
        // QImage shares its pixels until one side is written to, so this copy keeps the picture as
        // it is now.
        const QImage before = *p->picture();
        // The canvas spans x 12 to 811, so a release at 812 is the first column outside it. The
        // second release, at (5, 5), lies beyond the top left corner.
        releaseAt(p, at + QPoint(12, 8), QPoint(12 + 800, 8 + 10));
        releaseAt(p, at + QPoint(12, 8), QPoint(5, 5));
        QCOMPARE(*p->picture(), before);
    }

    void canvasToneFollowsClickHeight() {
        PageWindow* p = finishPage1();
        QVERIFY(p);
        sharedState().tone = 60;
        // The points are relative to the canvas here. The first click at 300 is lower than the
        // height the page starts from, so the tone drops from 60 to 59.
        QTest::mouseClick(p->controls().canvas(), Qt::LeftButton, {}, QPoint(10, 300));
        QCOMPARE(sharedState().tone, 59);
        QTest::mouseClick(p->controls().canvas(), Qt::LeftButton, {}, QPoint(10, 200));
        QCOMPARE(sharedState().tone, 60);
        // A click at the height of the last one leaves the tone alone: 200 against 200 is neither
        // higher nor lower.
        QTest::mouseClick(p->controls().canvas(), Qt::LeftButton, {}, QPoint(10, 200));
        QCOMPARE(sharedState().tone, 60);
        sharedState().soundOn = false;
        QTest::mouseClick(p->controls().canvas(), Qt::LeftButton, {}, QPoint(10, 500));
        QCOMPARE(sharedState().tone, 60);
        // With sound off the click at 500 is not remembered either. The next audible click would
        // still be compared with 200.
        QCOMPARE(p->tones()->lastCanvasY(), 200);
    }

    void printInEachState() {
        PageWindow* p = w();
        QAction* print = menuAction(QStringLiteral("FilePrint"));
        print->trigger();
        QVERIFY(boxes().live(page::BoxKind::PrintingUnavailable));
        QCOMPARE(env().printDialogs, 0);
        // Print serves the page in front: with the box in front it does nothing.
        print->trigger();
        QCOMPARE(env().printDialogs, 0);
        boxes().live(page::BoxKind::PrintingUnavailable)->dismiss();
        settle();
        // Closing the box does not by itself guarantee that the page is in front again, and Print
        // serves the window in front.
        p->activateWindow();
        playWholePuzzle(p);
        QVERIFY(waitForColouring(p));
        print->trigger();
        QVERIFY(boxes().live(page::BoxKind::PrintingDisabled));
        // Printing is checked for being enabled before any dialog is shown, so not even the page
        // setup opens.
        QCOMPARE(env().pageSetups, 0);
        boxes().live(page::BoxKind::PrintingDisabled)->dismiss();
        settle();
        p->activateWindow();
        // Cancelling the page setup opens no print dialog.
        sharedState().printingEnabled = true;
        env().acceptPageSetup = false;
        print->trigger();
        // The page setup comes before the print dialog: one was shown and cancelled, and the
        // second was never reached.
        QCOMPARE(env().pageSetups, 1);
        QCOMPARE(env().printDialogs, 0);
    }

    // After both dialogs, an output that did not come out whole is said and
    // leaves no cut-short file behind; a cancel stays silent. The dialogs are
    // asked for by the page that prints, and the message stands over it.
    void printOutcomes_data() {
        QTest::addColumn<QString>("output"); // "<dir>" is a fresh folder
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("fails");
        QTest::newRow("print dialog cancelled") << QStringLiteral("<dir>/page.pdf") << false << false;
        QTest::newRow("a file that can be written") << QStringLiteral("<dir>/page.pdf") << true << false;
        QTest::newRow("a folder that is not there") << QStringLiteral("/nonexistent-folder/page.pdf") << true << true;
        // Takes every byte and keeps none: the writer still answers success.
        QTest::newRow("a full device") << QStringLiteral("/dev/full") << true << true;
    }
    void printOutcomes() {
        QFETCH(QString, output);
        QFETCH(bool, accept);
        QFETCH(bool, fails);
        PageWindow* p = finishPage1();
        QVERIFY(p);
        QTemporaryDir dir;
        // replace() changes output in place, so the checks further down look at the real path and
        // not at the "<dir>" pattern.
        env().pdfPath = output.replace(QStringLiteral("<dir>"), dir.path());
        env().acceptPrintDialog = accept;
        sharedState().printingEnabled = true;
        // print() returns false in every row, also when the page was written well. The outcome has
        // to be read from the messages and from the file.
        QVERIFY(!p->print());
        QCOMPARE(env().pageSetupWindow.data(), p);
        QCOMPARE(env().printDialogWindow.data(), p);
        if (fails) {
            QCOMPARE(env().messages, QStringList{QStringLiteral("The page could not be printed.")});
            // The extra parentheses keep the comma inside the template and brace list from
            // splitting the macro's arguments.
            QCOMPARE(env().messageParents, (QList<QPointer<QWidget>>{p}));
        } else {
            QVERIFY(env().messages.isEmpty());
        }
        // Cleaning up after a failed print may remove a regular file, but the device node must
        // survive it.
        if (output == QLatin1String("/dev/full"))
            QVERIFY(std::filesystem::is_character_file("/dev/full")); // the device stays
        else
            QCOMPARE(QFileInfo::exists(output), accept && !fails);
        // Existing is not enough for a successful print; the file must also pass the check for a
        // whole PDF.
        if (accept && !fails)
            QVERIFY(page::PagePrinter::isCompletePdf(output));
    }

    // A disk that fills up while the page is written: the writer answers
    // success all the same. The test runs again in a private mount namespace
    // with a 16 KiB file system to print into, where the machine allows one.
    void aPrintToAFullDiskSaysSo() {
        // The variable is set for the inner run alone. Its value is the folder on the small file
        // system; when it is empty, this is the outer run that sets everything up.
        const QString fullDisk = qEnvironmentVariable("VELK_FULL_DISK");
        if (fullDisk.isEmpty()) {
            const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
            if (unshare.isEmpty())
                QSKIP("unshare is not installed");
            QTemporaryDir dir;
            // With sh -c, the first argument after the script is $0, so the folder is passed as an
            // argument and needs no quoting of its own inside the command.
            const QString mount = QStringLiteral("mount -t tmpfs -o size=16k velk \"$0\"");
            // A trial with the mount alone. Machines that forbid private mounts are sorted out
            // here as a skip, so a failure of the second run is a failure of the test itself.
            if (QProcess::execute(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), mount,
                                            dir.path()}) != 0)
                QSKIP("no private mount namespace with a tmpfs on this machine");
            QProcess run;
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("VELK_FULL_DISK"), dir.path());
            run.setProcessEnvironment(e);
            run.setProcessChannelMode(QProcess::MergedChannels);
            // The second run mounts afresh, as the trial's mount vanished with its namespace. Here
            // $0 is the folder and $1 this test program, which is told to run just this slot, now
            // with the variable set.
            run.start(unshare, {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                mount + QStringLiteral(" && exec \"$1\" aPrintToAFullDiskSaysSo"), dir.path(),
                                QCoreApplication::applicationFilePath()});
            QVERIFY(run.waitForFinished(300000));
            // Both ways of failing are covered, a crash and a non-zero exit code. The channels are
            // merged so that the inner run's report appears as the failure text.
            QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, run.readAll().constData());
            return;
        }
        // 4 KiB are left, less than the page takes.
        QVERIFY(writeFile(fullDisk + QStringLiteral("/other files"), QByteArray(12 * 1024, 'x')));
        PageWindow* p = finishPage1();
        QVERIFY(p);
        env().pdfPath = fullDisk + QStringLiteral("/page.pdf");
        sharedState().printingEnabled = true;
        QVERIFY(!p->print());
        QCOMPARE(env().messages, QStringList{QStringLiteral("The page could not be printed.")});
        QCOMPARE(env().messageParents, (QList<QPointer<QWidget>>{p}));
        // The part that did fit must be removed, so that no broken PDF stays behind.
        QVERIFY(!QFileInfo::exists(env().pdfPath));
        QCOMPARE(readFile(fullDisk + QStringLiteral("/other files")).size(), 12 * 1024);
    }

    // A PDF cut short anywhere, or missing a piece inside, is not a whole
    // page; its end marker may end in a line break or not.
    void cutShortPdf_data() {
        // A value below -1 cuts from the end: -n removes n - 1 bytes. So -7 removes 6, the whole
        // "%%EOF" with its line break, and -3 removes 2, leaving "%%EO".
        QTest::addColumn<int>("keep"); // bytes kept from the start; -1 all
        QTest::addColumn<int>("lostMidway");
        QTest::addColumn<QByteArray>("newEnd");
        QTest::addColumn<bool>("whole");
        QTest::newRow("as written") << -1 << 0 << QByteArray() << true;
        QTest::newRow("without the last line break") << -1 << 0 << QByteArray("%%EOF") << true;
        QTest::newRow("with a CR LF line break") << -1 << 0 << QByteArray("%%EOF\r\n") << true;
        QTest::newRow("empty") << 0 << 0 << QByteArray() << false;
        QTest::newRow("the first 4 KiB") << 4096 << 0 << QByteArray() << false;
        QTest::newRow("without the end marker") << -7 << 0 << QByteArray() << false;
        QTest::newRow("the marker cut") << -3 << 0 << QByteArray() << false;
        // The end marker stays in place in this row and the next, so looking at the last bytes is
        // not enough to notice the loss.
        QTest::newRow("4 KiB lost midway") << -1 << 4096 << QByteArray() << false;
        // Everything after the gap moves forward by one byte, so the byte offsets recorded in the
        // PDF no longer match.
        QTest::newRow("one byte lost midway") << -1 << 1 << QByteArray() << false;
    }
    void cutShortPdf() {
        QFETCH(int, keep);
        QFETCH(int, lostMidway);
        QFETCH(QByteArray, newEnd);
        QFETCH(bool, whole);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        {
            // The enclosing block matters: the painter is destroyed first and the printer after
            // it, which finishes the file before it is read below.
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            QImage picture(800, 600, QImage::Format_RGB32);
            // The three products wrap around at 256 in qRgb, for instance x = 40 gives 280 and so
            // 24. The busy pattern compresses badly, which keeps the file well above the 4 KiB
            // that some rows cut away.
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    picture.setPixel(x, y, qRgb(x * 7, y * 13, x * y));
            QPainter painter(&printer);
            page::PagePrinter::paint(painter, &picture);
        }
        QByteArray pdf = readFile(path);
        QVERIFY(pdf.endsWith("%%EOF\n"));
        // The untouched file must pass first, otherwise the rows that expect a refusal would prove
        // nothing.
        QVERIFY(page::PagePrinter::isCompletePdf(path));
        // Cuts at the last marker, dropping its old line break too, before the new ending is put
        // on.
        if (!newEnd.isEmpty())
            pdf = pdf.left(pdf.lastIndexOf("%%EOF")) + newEnd;
        if (lostMidway)
            pdf.remove(pdf.size() / 2, lostMidway);
        // With 0 everything is dropped, with -1 neither branch runs. Cutting comes last, so it
        // counts from the end of the text as changed by the two steps before.
        if (keep >= 0)
            pdf.truncate(keep);
        else if (keep < -1)
            pdf.chop(-keep - 1);
        QVERIFY(writeFile(path, pdf));
        QCOMPARE(page::PagePrinter::isCompletePdf(path), whole);
    }

    void printedPageHoldsTheFilledPicture() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
            QSKIP("pdftoppm is not installed");
        PageWindow* p = finishPage1();
        QVERIFY(p);
        const QPoint at = whitePixel(p);
        QTest::mouseClick(p->controls().swatch(11), Qt::LeftButton); // blue
        clickAt(p, at + QPoint(12, 8));
        QTemporaryDir dir;
        env().pdfPath = dir.filePath(QStringLiteral("page.pdf"));
        sharedState().printingEnabled = true;
        QVERIFY(!p->print());
        QVERIFY(QFile::exists(env().pdfPath));
        QProcess r;
        // At 72 dots per inch one pixel is one point, so the page coordinates of the printout can
        // be used as pixel positions in the image.
        r.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), env().pdfPath,
                                             dir.filePath(QStringLiteral("page"))});
        QVERIFY(r.waitForFinished(30000));
        QImage img(dir.filePath(QStringLiteral("page.png")));
        QVERIFY(!img.isNull());
        // The picture's frame: its ink lies within (35, 35)-(515, 395).
        int minX = 9999, minY = 9999, maxX = -1, maxY = -1;
        // Stops at row 700 to keep the footer out. The picture is 800 by 600 at 60 %, so 480 by
        // 360 from (35, 35) ends at (515, 395); the limits below allow one more pixel for the
        // renderer's smoothing.
        for (int y = 0; y < 700; ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xffffff) != 0xffffff) {
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                    minY = std::min(minY, y);
                    maxY = std::max(maxY, y);
                }
        QVERIFY2(minX >= 34 && maxX <= 516 && minY >= 34 && maxY <= 396,
                 qPrintable(QStringLiteral("%1,%2-%3,%4").arg(minX).arg(minY).arg(maxX).arg(maxY)));
        // The fill is printed, scaled to 60 %.
        QRgb printed = img.pixel(35 + at.x() * 3 / 5, 35 + at.y() * 3 / 5) & 0xffffff;
        // The sampled spot is the filled pixel after scaling, for instance picture x 100 lands at
        // 35 + 60 = 95. Ranges are used because the renderer may blend neighbouring colours when
        // it shrinks the picture.
        QVERIFY2(qBlue(printed) > 180 && qRed(printed) < 80, qPrintable(QString::number(printed, 16)));
        // The footer line stands on the baseline at 750.
        int footerTop = -1, footerBottom = -1;
        for (int y = 700; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if ((img.pixel(x, y) & 0xffffff) != 0xffffff) {
                    // The top is set by the first row with ink and then kept, while the bottom
                    // moves on with every later row that has some.
                    if (footerTop < 0)
                        footerTop = y;
                    footerBottom = y;
                }
        QVERIFY(footerTop >= 730 && footerTop <= 750);
        // Letters may hang a little below the baseline at 750, hence the room down to 756.
        QVERIFY(footerBottom >= 748 && footerBottom <= 756);
    }

    // The picture goes onto the page as it is, pixel for pixel: lossy
    // compression would smear the black outlines and the flat colours.
    void printedPictureIsLossless() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
            QSKIP("pdfimages is not installed");
        PageWindow* p = finishPage1();
        QVERIFY(p);
        const QPoint at = whitePixel(p);
        QTest::mouseClick(p->controls().swatch(2), Qt::LeftButton); // pink
        clickAt(p, at + QPoint(12, 8));
        // Makes sure the fill worked, so that the comparison at the end covers a painted picture
        // and not just the outlines.
        QCOMPARE(pixelAt(p, at.x(), at.y()), 0xff6699u);
        QTemporaryDir dir;
        env().pdfPath = dir.filePath(QStringLiteral("page.pdf"));
        sharedState().printingEnabled = true;
        QVERIFY(!p->print());
        // Used twice: once for its text output, the list of images, and once for the files it
        // writes, where the returned text is ignored.
        auto run = [](const QStringList& args) {
            QProcess r;
            r.start(QStringLiteral("pdfimages"), args);
            r.waitForFinished(30000);
            return QString::fromLocal8Bit(r.readAllStandardOutput());
        };
        // page num type width height color comp bpc enc ...
        const QStringList rows = run({QStringLiteral("-list"), env().pdfPath}).split('\n', Qt::SkipEmptyParts);
        QList<QStringList> images;
        // The first two rows are the column titles and the rule beneath them. Splitting at spaces
        // and skipping empty parts turns the aligned columns into fields.
        for (const QString& row : rows.mid(2))
            images << row.split(' ', Qt::SkipEmptyParts);
        QCOMPARE(images.size(), 1);
        const QStringList& image = images[0];
        // Counting from 0, the type is field 2, width and height are 3 and 4, and the encoding is
        // 8. value() gives an empty string for a short row where an index would be out of range.
        QCOMPARE(image.value(2), QStringLiteral("image"));
        QCOMPARE(image.value(3), QStringLiteral("800"));
        QCOMPARE(image.value(4), QStringLiteral("600"));
        QVERIFY2(image.value(8) != QLatin1String("jpeg"), qPrintable(rows.join('\n')));
        run({QStringLiteral("-png"), env().pdfPath, dir.filePath(QStringLiteral("img"))});
        // Both pictures are brought to the same format, as QImage compares formats too and the
        // extracted file may be stored differently.
        const QImage printed = QImage(dir.filePath(QStringLiteral("img-000.png"))).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(printed.size(), QSize(800, 600));
        QCOMPARE(printed, p->picture()->convertToFormat(QImage::Format_RGB32));
    }

    void pageTurningRing() {
        // Both spies are tied to page 1's window, which closes during the turn. They keep what
        // they recorded after it is gone.
        QSignalSpy turn(w(), &PageWindow::openPageRequested);
        QSignalSpy closed(w(), &PageWindow::pageClosed);
        QTest::mouseClick(w()->controls().backButton(), Qt::LeftButton);
        // The page closes itself, once, and asks for the page before it.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(turn.size(), 1);
        // The ring joins at both ends: back from 1 asks for 100, and forward from 100 leads to 1
        // further down.
        QCOMPARE(turn.first().first().toInt(), 100);
        settle();
        QCOMPARE(sharedState().currentPage, 100);
        QCOMPARE(pages().liveWindowCount(), 1);
        QVERIFY(w());
        QCOMPARE(w()->controls().pageNumberLabel()->text(), QStringLiteral("Page 100 of 100"));
        QCOMPARE(env().sounds.last(), QStringLiteral("pageBackWav.wav"));
        QTest::mouseClick(w()->controls().forwardButton(), Qt::LeftButton);
        settle();
        QCOMPARE(sharedState().currentPage, 1);
        QCOMPARE(env().sounds.last(), QStringLiteral("pageForwardWav.wav"));
        QCOMPARE(pages().liveWindowCount(), 1);
    }

    // The wait ends however the random sound leaves the mix: a sound cut short
    // must not hold the child's input for good.
    void randomPageWaitEndsWhenItsSoundIsCutShort() {
        sharedState().soundOn = true;
        QVERIFY(sharedState().randomPageSound);
        env().randoms = {57};
        PageWindow* old = w();
        QTest::mouseClick(old->controls().randomButton(), Qt::LeftButton);
        QVERIFY(old->waitingForRandomSound());
        letWaitsEnd();
        // The ordinary waits are over, yet page 57 has not opened, because the sound has neither
        // ended nor been stopped.
        QVERIFY(!pages().liveWindow(57));
        // Stops the sound in the middle, unlike endSounds, which the other random tests use to let
        // it finish.
        stopSounds();
        QTRY_VERIFY(pages().liveWindow(57) != nullptr);
        settle();
        QCOMPARE(pages().liveWindowCount(), 1);
    }

    void randomPageNeverRepeatsAndWaitsForItsSound() {
        // Without sound there is nothing to wait for, so the turn goes through as soon as the
        // event loop runs.
        sharedState().soundOn = false;
        env().randoms = {1}; // the open page: the next page is taken
        QTest::mouseClick(w()->controls().randomButton(), Qt::LeftButton);
        settle();
        QCOMPARE(sharedState().currentPage, 2);
        sharedState().soundOn = true;
        // The turn waits for the random sound's last sample, however many passes
        // of the event loop that takes.
        QVERIFY(sharedState().randomPageSound);
        env().sounds.clear();
        env().randoms = {57};
        PageWindow* old = w();
        QSignalSpy turn(old, &PageWindow::openPageRequested);
        QTest::mouseClick(old->controls().randomButton(), Qt::LeftButton);
        // The shared state names the new page at once, while the old window stays open until the
        // sound ends. During that time the current page and the live window do not match.
        QCOMPARE(sharedState().currentPage, 57);
        QVERIFY(old->waitingForRandomSound());
        QVERIFY(turn.isEmpty());
        // While it waits, a second press, a key or a menu command changes nothing.
        QTest::mouseClick(old->controls().forwardButton(), Qt::LeftButton);
        menuAction(QStringLiteral("Go30"))->trigger();
        QTest::keyClick(old, Qt::Key_H, Qt::ControlModifier);
        QCOMPARE(pages().liveWindowCount(), 1);
        // The window is still the one of page 2, the page reached by the first random turn above.
        QCOMPARE(pages().liveWindow(2), old);
        QVERIFY(!pages().liveWindow(30));
        QCOMPARE(sharedState().currentPage, 57);
        letWaitsEnd();
        // Waiting longer makes no difference: the end of the sound releases the turn, not a timer.
        QVERIFY(old->waitingForRandomSound());
        QVERIFY(turn.isEmpty());
        endSounds();
        QTRY_VERIFY(pages().liveWindow(57) != nullptr);
        // The presses made meanwhile were dropped and not queued, so exactly one request, for page
        // 57, was sent.
        QCOMPARE(turn.size(), 1);
        QCOMPARE(turn.first().first().toInt(), 57);
        settle();
        QCOMPARE(pages().liveWindowCount(), 1);
        // Order counts: the random sound comes first, then the forward sound, because 57 is higher
        // than 2.
        QCOMPARE(env().sounds, (QStringList{"randomWav.wav", "pageForwardWav.wav"}));
        // A lower page: the back sound follows; page 100 drawing 100 gives page 1.
        sharedState().soundOn = false;
        env().randoms = {100};
        sharedState().currentPage = 57;
        QTest::mouseClick(w()->controls().randomButton(), Qt::LeftButton);
        settle();
        QCOMPARE(sharedState().currentPage, 100);
        // The draw equals the open page again, so the next page is taken, and after 100 that is 1.
        env().randoms = {100};
        QTest::mouseClick(w()->controls().randomButton(), Qt::LeftButton);
        settle();
        QCOMPARE(sharedState().currentPage, 1);
        QCOMPARE(pages().liveWindowCount(), 1);
    }

    // The five boxes, each opened the way a child opens it: its text, what it
    // says, its size and the places of its icon, text and button.
    void messageBoxes_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("iconLeft");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<bool>("centred");
        QTest::addColumn<QRect>("button");
        QTest::newRow("current colour")
            << int(page::BoxKind::CurrentColour) << "This circle displays the currently selected color."
            << "This circle displays the currently selected color." << QSize(390, 142) << 10
            << QRect(151, 37, 214, 40) << true << QRect(217, 89, 80, 27);
        QTest::newRow("lighter")
            << int(page::BoxKind::Lighter) << "Tap the L key on your keyboard to LIGHTEN the currently selected color."
            << "Tap the L key on your keyboard to LIGHTEN the currently selected color." << QSize(430, 141) << 7
            << QRect(148, 32, 276, 44) << false << QRect(235, 85, 80, 25);
        QTest::newRow("darker")
            << int(page::BoxKind::Darker) << "Tap the D key on your keyboard to DARKEN the currently selected color."
            << "Tap the D key on your keyboard to DARKEN the currently selected color." << QSize(420, 142) << 8
            << QRect(149, 28, 264, 51) << false << QRect(226, 91, 80, 25);
        // The spoken text differs from the shown one here: "Ctrl+H" is read out as "control plus
        // H". The row below speaks just the first of its two sentences.
        QTest::newRow("print not enabled")
            << int(page::BoxKind::PrintingDisabled) << "Printing has not been enabled.  Ctrl+H for more info."
            << "Printing has not been enabled.  Press control plus H for more info." << QSize(390, 142) << 7
            << QRect(149, 32, 220, 44) << true << QRect(216, 88, 80, 26);
        QTest::newRow("print in dot-to-dot mode")
            << int(page::BoxKind::PrintingUnavailable)
            << "Printing is only available in coloring book mode.  Complete the dot to dot to start coloring."
            << "Printing is only available in coloring book mode." << QSize(390, 142) << 7
            << QRect(149, 18, 220, 73) << true << QRect(216, 101, 80, 26);
    }
    void messageBoxes() {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, spoken);
        QFETCH(QSize, size);
        QFETCH(int, iconLeft);
        QFETCH(QRect, label);
        QFETCH(bool, centred);
        QFETCH(QRect, button);
        const auto k = page::BoxKind(kind);
        PageWindow* p = w();
        // Finishing the puzzle turns this same window into the colouring page, so p stays valid.
        // The box about dot-to-dot mode needs the puzzle left unfinished.
        if (k != page::BoxKind::PrintingUnavailable)
            QVERIFY(finishPage1());
        // Drops any speech from before, so that the single entry expected below is the box's own.
        env().spoken.clear();
        switch (k) {
        case page::BoxKind::CurrentColour:
            clickAt(p, QPoint(833 + 24, 626 + 24));
            break;
        case page::BoxKind::Lighter:
            clickAt(p, QPoint(879 + 6, 625 + 6));
            break;
        case page::BoxKind::Darker:
            clickAt(p, QPoint(823 + 6, 625 + 6));
            break;
        case page::BoxKind::PrintingDisabled:
        case page::BoxKind::PrintingUnavailable:
            // One menu command leads to both print boxes. The mode of the page decides which, as
            // printing is disabled from launch on.
            menuAction(QStringLiteral("FilePrint"))->trigger();
            break;
        }
        page::InfoBox* box = boxes().live(k);
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->size(), size);
        // Equal minimum and maximum sizes mean that the box cannot be resized, so the fixed places
        // of its parts hold.
        QCOMPARE(box->minimumSize(), size);
        QCOMPARE(box->maximumSize(), size);
        QCOMPARE(box->iconCanvas()->geometry(), QRect(iconLeft, 7, 128, 128));
        QCOMPARE(box->textLabel()->text(), text);
        QCOMPARE(box->textLabel()->geometry(), label);
        QCOMPARE(bool(box->textLabel()->alignment() & Qt::AlignHCenter), centred);
        QCOMPARE(box->textLabel()->font().pixelSize(), 14);
        QCOMPARE(box->okButton()->text(), QStringLiteral("OK"));
        QCOMPARE(box->okButton()->geometry(), button);
        // The default button is the one that the Return key presses, which the next test relies
        // on.
        QVERIFY(box->okButton()->isDefault());
        QCOMPARE(box->windowTitle(), QString());
        // A thin edge on its outermost pixels keeps it a box on a white page;
        // just inside it the box is white.
        const QImage shot = box->grab().toImage();
        QCOMPARE(shot.size(), size);
        const QColor edge(128, 128, 128);
        // Walks the full outermost row and column on all four sides, so a gap anywhere in the edge
        // is found.
        for (int x = 0; x < size.width(); ++x) {
            QCOMPARE(shot.pixelColor(x, 0), edge);
            QCOMPARE(shot.pixelColor(x, size.height() - 1), edge);
        }
        for (int y = 0; y < size.height(); ++y) {
            QCOMPARE(shot.pixelColor(0, y), edge);
            QCOMPARE(shot.pixelColor(size.width() - 1, y), edge);
        }
        // Three points one pixel in from the corners show that the edge is a single pixel thick on
        // every side.
        for (QPoint in : {QPoint(1, 1), QPoint(size.width() - 2, size.height() - 2), QPoint(1, size.height() - 2)})
            QCOMPARE(shot.pixelColor(in), QColor(Qt::white));
        QCOMPARE(env().spoken.size(), 1);
        QCOMPARE(env().spoken[0].text, spoken);
        QVERIFY(env().spoken[0].interrupt);
        // OK has to delete the box and not just hide it; the pointer turns null when that happens.
        QPointer<page::InfoBox> guard(box);
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
        settle();
        QVERIFY(!guard);
    }

    void messageBoxesSpeakOnceAndCloseOnReturn() {
        PageWindow* p = finishPage1();
        QVERIFY(p);
        env().spoken.clear();
        QTest::mouseClick(p->controls().currentColourOval(), Qt::LeftButton, Qt::NoModifier, QPoint(24, 24));
        page::InfoBox* box = boxes().live(page::BoxKind::CurrentColour);
        QVERIFY(box);
        QCOMPARE(box->size(), QSize(390, 142));
        QCOMPARE(box->textLabel()->text(), QStringLiteral("This circle displays the currently selected color."));
        QCOMPARE(env().spoken.size(), 1);
        QVERIFY(env().spoken[0].interrupt);
        QTest::mouseClick(p->controls().currentColourOval(), Qt::LeftButton, Qt::NoModifier, QPoint(24, 24));
        // A second click finds the open box and gives back the same one, without speaking again.
        QCOMPARE(boxes().live(page::BoxKind::CurrentColour), box);
        QCOMPARE(env().spoken.size(), 1);
        QPointer<page::InfoBox> guard(box);
        QTest::keyClick(box, Qt::Key_Return);
        settle();
        QVERIFY(!guard);
        QVERIFY(!boxes().live(page::BoxKind::CurrentColour));
        // The print boxes speak their own texts.
        sharedState().printingEnabled = false;
        p->print();
        // last() is used because the colour box's speech is still in the record.
        QCOMPARE(env().spoken.last().text,
                 QStringLiteral("Printing has not been enabled.  Press control plus H for more info."));
        QCOMPARE(boxes().live(page::BoxKind::PrintingDisabled)->textLabel()->text(),
                 QStringLiteral("Printing has not been enabled.  Ctrl+H for more info."));
        // With sound off a box opens silently.
        sharedState().soundOn = false;
        QTest::mouseClick(p->controls().darkerLabel(), Qt::LeftButton);
        QVERIFY(boxes().live(page::BoxKind::Darker));
        QCOMPARE(boxes().live(page::BoxKind::Darker)->size(), QSize(420, 142));
        // Two entries in all, one from the colour box and one from the print box; the box for D
        // added none.
        QCOMPARE(env().spoken.size(), 2);
    }

    void endToEnd() {
        PageWindow* p = w();
        // Play every line by clicking dots, see the colouring page, paint, darken,
        // paint again, print, and turn the page forward and back.
        for (int i = 0; i < 25; ++i) {
            // Line i is found by dots i and i + 1, so every pair adds exactly one line, in order.
            clickPair(p, i);
            QCOMPARE(p->dotRules().revealedLineCount(), i + 1);
            QVERIFY(!p->controls().line(i)->isHidden());
        }
        // The last line has been found, but the width shows that the page has not turned yet.
        QCOMPARE(p->content()->width(), 835);
        QVERIFY(waitForColouring(p));
        QCOMPARE(p->content()->width(), 895);
        const QPoint at = whitePixel(p);
        clickAt(p, QPoint(825 + 30, 309 + 15)); // swatch 6, pale yellow
        QCOMPARE(p->selectedColour(), QColor(255, 255, 204));
        clickAt(p, at + QPoint(12, 8));
        QCOMPARE(pixelAt(p, at.x(), at.y()), 0xffffccu);
        QTest::keyClick(p, 'd');
        clickAt(p, at + QPoint(12, 8));
        // One step darker than (255, 255, 204) is (250, 250, 199), which is 0xfafac7.
        QCOMPARE(pixelAt(p, at.x(), at.y()), 0xfafac7u);
        QTemporaryDir dir;
        env().pdfPath = dir.filePath(QStringLiteral("e2e.pdf"));
        sharedState().printingEnabled = true;
        p->activateWindow();
        // A shortcut reaches the program through the active window, so the key is not sent before
        // the page is active.
        QVERIFY(QTest::qWaitForWindowActive(p));
        QTest::keyClick(p, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(QFile::exists(env().pdfPath));
        // The middle of the forward button, which is 70 by 22 at (86, 651).
        clickAt(p, QPoint(86 + 35, 651 + 11)); // ">"
        settle();
        QCOMPARE(sharedState().currentPage, 2);
        QVERIFY(w());
        QCOMPARE(w()->content()->width(), 835);
        clickAt(w(), QPoint(12 + 35, 651 + 11)); // "<"
        settle();
        QCOMPARE(sharedState().currentPage, 1);
        // Coming back opens a new window for page 1: the finished puzzle and the painting are not
        // kept.
        QVERIFY(w()->isDotToDotMode());
        QCOMPARE(w()->dotRules().revealedLineCount(), 0);
        QVERIFY(!w()->controls().dot(0)->isHidden());
    }
};

// Supplies main() with the application object the widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestPage1)
#include "test_page1.moc"
