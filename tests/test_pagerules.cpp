// The rules of a page without its window: which dot clicks reveal which line,
// when the figure is complete, which tone each click sounds, and the
// colouring's palette, darker and lighter steps and fills.
#include "testsupport.h"

#include "page/colouring.h"
#include "page/dotrules.h"
#include "page/pagepuzzle.h"
#include "page/pagesource.h"
#include "page/tones.h"
#include "state/sharedstate.h"

#include <QProperty>
#include <QTest>

using page::Colouring;
using page::DotRules;
using testsupport::env;

namespace {

// A row of dots with a line between each pair of neighbours.
page::PagePuzzle rowOfDots(int dots, int target, std::set<int> refused = {}) {
    page::PagePuzzle p;
    p.dots.resize(dots);
    p.usedDots = dots;
    p.lines.resize(dots - 1);
    p.target = target;
    p.refusedPairs = std::move(refused);
    return p;
}

} // namespace

class TestPageRules : public QObject {
    Q_OBJECT

private slots:
    // Each row: the dots clicked in order, the lines they reveal (-1 for a click
    // that reveals none) and whether the figure is then complete.
    void dotClicks_data() {
        QTest::addColumn<int>("dots");
        QTest::addColumn<int>("target");
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QList<int>>("revealed");
        QTest::addColumn<bool>("complete");
        QTest::newRow("a pair forwards") << 4 << 3 << QList<int>{} << QList<int>{1, 2} << QList<int>{-1, 1} << false;
        QTest::newRow("a pair backwards") << 4 << 3 << QList<int>{} << QList<int>{2, 1} << QList<int>{-1, 1} << false;
        QTest::newRow("dots apart reveal nothing")
            << 4 << 3 << QList<int>{} << QList<int>{0, 2} << QList<int>{-1, -1} << false;
        // The second dot of a failed pair starts it again: 0, 2, then 3 ends (2, 3).
        QTest::newRow("a failed pair goes on from its second dot")
            << 4 << 3 << QList<int>{} << QList<int>{0, 2, 3} << QList<int>{-1, -1, 2} << false;
        QTest::newRow("the same dot twice") << 4 << 3 << QList<int>{} << QList<int>{1, 1} << QList<int>{-1, -1} << false;
        QTest::newRow("a line counts once")
            << 4 << 3 << QList<int>{} << QList<int>{0, 1, 1, 0} << QList<int>{-1, 0, -1, -1} << false;
        QTest::newRow("every line: complete")
            << 4 << 3 << QList<int>{} << QList<int>{0, 1, 1, 2, 2, 3} << QList<int>{-1, 0, -1, 1, -1, 2} << true;
        QTest::newRow("a refused pair reveals nothing")
            << 4 << 2 << QList<int>{1} << QList<int>{1, 2, 2, 1} << QList<int>{-1, -1, -1, -1} << false;
        QTest::newRow("complete without the refused pair")
            << 4 << 2 << QList<int>{1} << QList<int>{0, 1, 2, 3} << QList<int>{-1, 0, -1, 2} << true;
        QTest::newRow("beyond the last line") << 3 << 2 << QList<int>{} << QList<int>{2, 3} << QList<int>{-1, -1} << false;
        QTest::newRow("a page with nothing to find is complete at once")
            << 3 << 0 << QList<int>{} << QList<int>{0} << QList<int>{-1} << true;
    }
    void dotClicks() {
        QFETCH(int, dots);
        QFETCH(int, target);
        QFETCH(QList<int>, refused);
        QFETCH(QList<int>, clicks);
        QFETCH(QList<int>, revealed);
        QFETCH(bool, complete);
        const page::PagePuzzle p = rowOfDots(dots, target, std::set<int>(refused.begin(), refused.end()));
        DotRules rules(p);
        QList<int> got;
        for (int d : clicks)
            got << rules.click(d).revealedLine;
        QCOMPARE(got, revealed);
        QCOMPARE(rules.revealedLineCount(), int(std::count_if(got.begin(), got.end(), [](int l) { return l >= 0; })));
        QCOMPARE(rules.isComplete(), complete);
    }

    void pairsAlternate() {
        const page::PagePuzzle p = rowOfDots(4, 3);
        DotRules rules(p);
        QCOMPARE(rules.clickInPair(), 1);
        QVERIFY(rules.click(0).startedPair);
        QCOMPARE(rules.clickInPair(), 2);
        QVERIFY(!rules.click(2).startedPair); // fails: the pair goes on
        QCOMPARE(rules.clickInPair(), 2);
        QCOMPARE(rules.firstDot(), 2);
        QVERIFY(!rules.click(3).startedPair); // reveals line 2: the pair is done
        QCOMPARE(rules.clickInPair(), 1);
        QCOMPARE(rules.secondDot(), 3);
        QVERIFY(rules.isLineRevealed(2));
        rules.reset();
        QVERIFY(!rules.isLineRevealed(2));
        QCOMPARE(rules.revealedLineCount(), 0);
    }

    // The pages whose data refuses pairs: every other pair may be found, and
    // finding each completes the figure exactly at its last line.
    void refusedPairsOfTheBook_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QList<int>>("refused");
        QTest::newRow("page 16") << 16 << QList<int>{14};
        QTest::newRow("page 22") << 22 << QList<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 19, 21, 23, 25, 27, 29, 31, 33, 35, 37};
    }
    void refusedPairsOfTheBook() {
        QFETCH(int, n);
        QFETCH(QList<int>, refused);
        const page::PageSource pages;
        const page::PagePuzzle* p = pages.puzzle(n);
        QVERIFY(p);
        DotRules rules(*p);
        for (int i : refused) {
            rules.click(i);
            QCOMPARE(rules.click(i + 1).revealedLine, -1);
            rules.click(i + 1); // starts a fresh pair again
            rules.reset();
        }
        int found = 0;
        for (int i = 0; i + 1 < p->usedDots; ++i) {
            if (refused.contains(i))
                continue;
            QVERIFY(!rules.isComplete());
            rules.click(i);
            QCOMPARE(rules.click(i + 1).revealedLine, i);
            ++found;
        }
        QCOMPARE(found, p->target);
        QVERIFY(rules.isComplete());
    }

    // Each row: the settings, the tone before, the dot clicks (the first of a
    // pair or not, and the dot's top) and the tone after each click.
    void dotTones_data() {
        QTest::addColumn<bool>("perColour");
        QTest::addColumn<bool>("random");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("tops"); // a pair's first dot, its second, and so on
        QTest::addColumn<QList<int>>("randoms");
        QTest::addColumn<QList<int>>("tones");
        // The first click of a pair compares with the pair before's second dot, and
        // the second with the first: higher on the page is a higher note.
        QTest::newRow("up and down the page")
            << true << false << 60 << QList<int>{300, 200, 200, 250} << QList<int>{} << QList<int>{59, 60, 60, 59};
        QTest::newRow("no higher than 90")
            << true << false << 90 << QList<int>{100, 50, 20} << QList<int>{} << QList<int>{89, 90, 90};
        QTest::newRow("no lower than 50")
            << true << false << 50 << QList<int>{100, 200} << QList<int>{} << QList<int>{50, 50};
        QTest::newRow("in steps, from 90 back to 50")
            << false << false << 89 << QList<int>{1, 2, 3} << QList<int>{} << QList<int>{90, 50, 51};
        QTest::newRow("in steps, from a note off the range")
            << false << false << 0 << QList<int>{1, 2} << QList<int>{} << QList<int>{50, 51};
        // A random note is drawn again until it is at most 70.
        QTest::newRow("random, at most 70")
            << false << true << 60 << QList<int>{1, 2} << QList<int>{85, 71, 70, 52} << QList<int>{70, 52};
    }
    void dotTones() {
        QFETCH(bool, perColour);
        QFETCH(bool, random);
        QFETCH(int, start);
        QFETCH(QList<int>, tops);
        QFETCH(QList<int>, randoms);
        QFETCH(QList<int>, tones);
        env().clear();
        env().randoms.assign(randoms.begin(), randoms.end());
        state::SharedState settings;
        settings.soundOn = true;
        settings.tonePerColour = perColour;
        settings.useRandomTone = random;
        settings.intervalScale = 0;
        settings.tone = start;
        const page::Devices devices = testsupport::fakeDevices();
        page::Tones player(settings, devices, nullptr);
        QList<int> got;
        for (int i = 0; i < tops.size(); ++i) {
            player.dotClicked(i % 2 == 0, tops[i]);
            got << settings.tone;
            QVERIFY(settings.tonePending);
            QVERIFY(player.timer()->isActive());
        }
        QCOMPARE(got, tones);
        // The queued tone sounds at the next tick, on the tone player, at full
        // velocity; the tick after ends every note of the range and the timer.
        env().notes.clear();
        player.advance();
        QCOMPARE(env().notes.size(), 1);
        QCOMPARE(env().notes.first().note, tones.last());
        QCOMPARE(env().notes.first().velocity, 127);
        player.advance();
        QCOMPARE(env().notes.size(), 1 + 41);
        QVERIFY(!player.timer()->isActive());
    }

    void noToneWithTheSoundOff() {
        env().clear();
        state::SharedState settings;
        settings.tonePerColour = true;
        settings.tone = 60;
        const page::Devices devices = testsupport::fakeDevices();
        page::Tones player(settings, devices, nullptr);
        player.dotClicked(true, 100);
        player.canvasClicked(500);
        QCOMPARE(settings.tone, 60);
        QVERIFY(!settings.tonePending);
        QVERIFY(!player.timer()->isActive());
    }

    // Each row: what happens in order, a swatch click with its note or a tick
    // of the tone timer, and what each tick does: strike a note, or end every
    // note of the range and stop the timer.
    void toneTimerKeepsItsPeriod_data() {
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("ticks");
        QTest::newRow("one click: a tone at the first tick, ended at the next")
            << QStringList{"60", "tick", "tick"} << QStringList{"60", "silence"};
        QTest::newRow("two clicks before a tick: one tone, the second's note")
            << QStringList{"60", "61", "tick", "tick"} << QStringList{"61", "silence"};
        QTest::newRow("a click while a tone sounds: the silencing tick plays it")
            << QStringList{"60", "tick", "62", "tick", "tick"} << QStringList{"60", "62", "silence"};
        QTest::newRow("clicks faster than the period: a tone at every tick")
            << QStringList{"50", "tick", "51", "52", "tick", "53", "tick", "54", "55", "56", "tick", "tick"}
            << QStringList{"50", "52", "53", "56", "silence"};
        QTest::newRow("a click after the silence starts the timer again")
            << QStringList{"60", "tick", "tick", "70", "tick", "tick"} << QStringList{"60", "silence", "70", "silence"};
    }
    void toneTimerKeepsItsPeriod() {
        QFETCH(QStringList, events);
        QFETCH(QStringList, ticks);
        env().clear();
        state::SharedState settings;
        settings.soundOn = true;
        settings.tonePerColour = true;
        settings.instrument = 9;
        // A period far longer than the test, so that only the test's own calls
        // tick the timer.
        settings.intervalScale = 1000;
        const page::Devices devices = testsupport::fakeDevices();
        page::Tones tones(settings, devices, nullptr);
        QTimer* timer = const_cast<QTimer*>(tones.timer());
        const int tonePlayer = env().playersMade - 2;
        QStringList got;
        for (const QString& event : events) {
            if (event != QLatin1String("tick")) {
                // A click while the timer runs must leave it running as it
                // was: restarting it would push the next tick back.
                const bool wasRunning = timer->isActive();
                int restarts = 0;
                const QPropertyNotifier watch = timer->bindableActive().addNotifier([&restarts] { ++restarts; });
                tones.swatchChosen(event.toInt());
                QVERIFY(timer->isActive());
                QVERIFY(settings.tonePending);
                if (wasRunning)
                    QVERIFY2(restarts == 0, qPrintable(event));
                continue;
            }
            QVERIFY(timer->isActive());
            const qsizetype before = env().notes.size();
            tones.advance();
            const QVector<testsupport::NoteEvent> struck = env().notes.mid(before);
            QVERIFY(!settings.tonePending);
            for (const testsupport::NoteEvent& e : struck)
                QCOMPARE(e.player, tonePlayer);
            if (struck.size() == 1) {
                QCOMPARE(struck.first().velocity, 127);
                QCOMPARE(struck.first().instrument, 9);
                QVERIFY(timer->isActive());
                got << QString::number(struck.first().note);
                continue;
            }
            QCOMPARE(struck.size(), 41);
            for (int i = 0; i < 41; ++i) {
                QCOMPARE(struck[i].note, 50 + i);
                QCOMPARE(struck[i].velocity, 0);
            }
            QVERIFY(!timer->isActive());
            got << QStringLiteral("silence");
        }
        QCOMPARE(got, ticks);
    }

    void darkerAndLighter_data() {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("darker");
        QTest::addColumn<QColor>("lighter");
        QTest::newRow("red") << QColor(255, 0, 0) << QColor(250, 10, 10) << QColor(255, 5, 5);
        QTest::newRow("white") << QColor(255, 255, 255) << QColor(250, 250, 250) << QColor(255, 255, 255);
        QTest::newRow("near black stops at 10") << QColor(12, 10, 14) << QColor(10, 10, 10) << QColor(17, 15, 19);
        QTest::newRow("brown") << QColor(153, 51, 0) << QColor(148, 46, 10) << QColor(158, 56, 5);
    }
    void darkerAndLighter() {
        QFETCH(QColor, colour);
        QFETCH(QColor, darker);
        QFETCH(QColor, lighter);
        QCOMPARE(Colouring::darker(colour), darker);
        QCOMPARE(Colouring::lighter(colour), lighter);
    }

    void palette() {
        QCOMPARE(Colouring::palette().size(), 20);
        for (int n = 1; n <= 20; ++n) {
            const Colouring::Swatch* s = Colouring::swatch(n);
            QVERIFY(s);
            QCOMPARE(s->number, n);
        }
        QVERIFY(!Colouring::swatch(0));
        QVERIFY(!Colouring::swatch(21));
        QCOMPARE(Colouring::swatch(1)->color, QColor(255, 0, 0));
        QCOMPARE(Colouring::swatch(1)->tone, 78);
        QCOMPARE(Colouring::swatch(16)->tone, 88);
        QCOMPARE(Colouring::swatch(15)->tone, 50);
    }

    // A white picture split by a black line: which clicks fill, and what.
    void fills_data() {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QColor>("inHand");
        QTest::addColumn<bool>("fills");
        QTest::newRow("a white region") << QPoint(5, 5) << QColor(255, 0, 0) << true;
        QTest::newRow("the black outline") << QPoint(10, 5) << QColor(255, 0, 0) << false;
        QTest::newRow("already that colour") << QPoint(5, 5) << QColor(255, 255, 255) << false;
        QTest::newRow("off the picture") << QPoint(20, 5) << QColor(255, 0, 0) << false;
        QTest::newRow("off the picture, above") << QPoint(5, -1) << QColor(255, 0, 0) << false;
    }
    void fills() {
        QFETCH(QPoint, at);
        QFETCH(QColor, inHand);
        QFETCH(bool, fills);
        QImage picture(20, 10, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < 10; ++y)
            picture.setPixel(10, y, qRgb(0, 0, 0));
        const QImage before = picture;
        Colouring colouring;
        QCOMPARE(colouring.selectedColour(), QColor(255, 255, 255));
        colouring.select(inHand);
        QCOMPARE(colouring.fillAt(picture, at.x(), at.y()), fills);
        if (!fills) {
            QCOMPARE(picture, before);
            return;
        }
        // The region left of the line takes the colour; the line and the right stay.
        QCOMPARE(QColor(picture.pixel(0, 0)), inHand);
        QCOMPARE(QColor(picture.pixel(9, 9)), inHand);
        QCOMPARE(QColor(picture.pixel(10, 0)), QColor(0, 0, 0));
        QCOMPARE(QColor(picture.pixel(15, 5)), QColor(255, 255, 255));
    }
};

QTEST_MAIN(TestPageRules)
#include "test_pagerules.moc"
