// Page turns, in every way a child turns a page (forward, back, random, Go to
// Page), must leave the process's memory flat: every page window and everything
// it made goes when the page closes. The resident size after 10, a tenth of the
// turns and all of them is printed; under the leak checker (scripts/sanitize.sh)
// the same run also proves that nothing the program allocates is lost.
//
// ctest turns 200 pages; the reliability run (.ci/run) turns a thousand:
//
//   VELK_PAGE_TURNS=1000 ./test_pageturns
#include "testsupport.h"

#include "shell/pageregistry.h"
#include "shell/app.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <random>
#include <unistd.h>

using namespace testsupport;

#if defined(__SANITIZE_ADDRESS__)
#define VELK_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_UNDER_ASAN 1
#endif
#endif

namespace {

double residentMb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : -1;
}

} // namespace

class TestPageTurns : public QObject {
    Q_OBJECT

private slots:
    void init() { startProgram(); }
    void cleanup() { stopProgram(); }

    void pageTurnsLeaveMemoryFlat() {
        const int last = int(std::max<quint64>(envNumber("VELK_PAGE_TURNS", 200), 200)); // never fewer than 200
        const int tenth = last / 10;
        std::mt19937 rng(20240601);
        auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        env().pick = pick;
        int windowsAfter10 = -1;
        double mb10 = 0, mbTenth = 0, mbLast = 0;
        int colouring = 0;
        for (int turn = 1; turn <= last; ++turn) {
            page::PageWindow* w = currentPage();
            QVERIFY(w);
            // Now and then the page is played to its colouring page first, so
            // that its second picture is made and let go too.
            if (turn % 100 == 50) {
                playWholePuzzle(w);
                colouring += waitForColouring(w);
            }
            const int before = sharedState().currentPage;
            switch (turn % 4) {
            case 0:
                sharedState().soundOn = true;
                QTest::mouseClick(w->controls().forwardButton(), Qt::LeftButton);
                break;
            case 1:
                sharedState().soundOn = true;
                QTest::mouseClick(w->controls().backButton(), Qt::LeftButton);
                break;
            case 2:
                // Sound off: with it on the turn waits for the random sound.
                sharedState().soundOn = false;
                QTest::mouseClick(w->controls().randomButton(), Qt::LeftButton);
                break;
            case 3:
                menuAction(QStringLiteral("Go%1").arg(pick(1, 9) * 10))->trigger();
                break;
            }
            settle();
            QCOMPARE(pages().liveWindowCount(), 1);
            QVERIFY(currentPage());
            if (turn % 4 != 3)
                QVERIFY(sharedState().currentPage != before);
            if (turn == 10) {
                mb10 = residentMb();
                windowsAfter10 = int(QApplication::topLevelWidgets().size());
            } else if (turn == tenth) {
                mbTenth = residentMb();
            } else if (turn == last) {
                mbLast = residentMb();
            }
        }
        QVERIFY(env().messages.isEmpty());
        QVERIFY(colouring > 0);
        // No window is left behind, hidden or not.
        QCOMPARE(int(QApplication::topLevelWidgets().size()), windowsAfter10);
        qInfo("resident size after 10 turns: %.1f MB, after %d: %.1f MB, after %d: %.1f MB (%+.1f MB from %d to %d)",
              mb10, tenth, mbTenth, last, mbLast, mbLast - mbTenth, tenth, last);
#ifdef VELK_UNDER_ASAN
        // AddressSanitizer holds freed memory back (its quarantine) and so
        // grows by design; here the leak checker at exit is the judge.
        qInfo("resident size not judged under AddressSanitizer");
#else
        // A generous bound: a page's pictures alone are several MB, so a
        // window kept per turn would pass it many times over.
        QVERIFY2(mbLast - mbTenth < 30.0, qPrintable(QStringLiteral("grew %1 MB").arg(mbLast - mbTenth)));
#endif
    }
};

QTEST_MAIN(TestPageTurns)
#include "test_pageturns.moc"
