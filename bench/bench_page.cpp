// Opening a page, turning one and starting the program, offscreen, on the tests' fake
// devices: nothing is heard and no sound server is reached. What is measured
// runs on the interface's thread, where the real sound devices do next to no
// work (the synthesiser loads, speech is made and the mix renders on threads
// of their own); the recorded sounds are read from the bundle as in the program.
//
//   - PageOpen/n: the page window of page n built (controls, open steps), its
//     outline picture read from the picture volume and decoded, the window
//     shown and its canvas painted. Closing it is not timed.
//   - PagePicture/n: only the outline picture read from the volume and decoded.
//   - StartToFirstPage: the application object's start-up (menu bar, sounds,
//     page 1) until page 1's canvas has been painted.
//   - PlainWindowTurn, then PageTurn: a page turn as the child makes it, from
//     the click on ">" until the next page's canvas has been painted (the old
//     window closes, the new one is built, reads and decodes its outline
//     picture, and shows), beside the same in a plain Qt program: a click on a
//     window's button closes it and opens a fresh window that paints a 640 x 480
//     picture. PageTurn turns through the whole book; its counter vs_plain is
//     its time over the plain turn's, measured just before in the same run.
//
//   bench_page --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "page/pagewindow.h"
#include "benchsupport.h"
#include "testsupport.h"
#include "widgets/canvas.h"
#include "page/devices.h"
#include "shell/app.h"
#include "shell/pageregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

using testsupport::settle;

using benchsupport::PaintWatch;

std::unique_ptr<shell::App> application;

// The fakes, run from the bundle the build made; any message means the
// program could not do what is measured.
page::Devices benchDevices() {
    page::Devices s = testsupport::fakeDevices();
    s.messageBox = [](QWidget*, const QString& text) {
        std::fprintf(stderr, "bench_page: the program said: %s\n", qPrintable(text));
        std::abort();
    };
    return s;
}

// Start-up until page 1 is painted; false when it never is.
bool startProgram() {
    application = std::make_unique<shell::App>(benchDevices());
    application->startup();
    page::PageWindow* w = application->pages().liveWindow(1);
    if (!w)
        return false;
    PaintWatch watch(w->controls().canvas());
    return watch.wait(5000);
}

void stopProgram() {
    testsupport::forgetRun(application.get());
    application.reset();
}

void PageOpen(benchmark::State& state) {
    const int n = int(state.range(0));
    if (!startProgram()) {
        state.SkipWithError("page 1 was never painted");
        return;
    }
    // Page 1 stays open underneath, as the page turned from does while the
    // next one opens.
    for (auto _ : state) {
        application->state().currentPage = n;
        application->pages().openPage(n);
        page::PageWindow* w = application->pages().liveWindow(n);
        if (!w) {
            state.SkipWithError("the page did not open");
            break;
        }
        PaintWatch watch(w->controls().canvas());
        if (!watch.wait(5000)) {
            state.SkipWithError("the page was never painted");
            break;
        }
        state.PauseTiming();
        w->closePage();
        settle();
        state.ResumeTiming();
    }
    stopProgram();
}
BENCHMARK(PageOpen)->Arg(2)->Arg(25)->Arg(50)->Arg(77)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void PagePicture(benchmark::State& state) {
    const QString key = QStringLiteral("Picture%1").arg(state.range(0));
    shell::App program(benchDevices());
    for (auto _ : state) {
        std::optional<QImage> img = program.state().outlinePicture(key).image;
        if (!img) {
            state.SkipWithError("no picture");
            break;
        }
        benchmark::DoNotOptimize(img->constBits());
    }
}
BENCHMARK(PagePicture)->Arg(2)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void StartToFirstPage(benchmark::State& state) {
    for (auto _ : state) {
        if (!startProgram()) {
            state.SkipWithError("page 1 was never painted");
            break;
        }
        state.PauseTiming();
        stopProgram();
        state.ResumeTiming();
    }
}
BENCHMARK(StartToFirstPage)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every widget painted since it was made or last cleared: a window that a click
// opens may be painted before the click returns, so the watch is on the whole
// application rather than on a widget that does not exist yet.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    void clear() { m_painted.clear(); }
    // Runs the event loop until w has been painted; false after timeoutMs.
    bool waitFor(const QWidget* w, int timeoutMs) {
        QElapsedTimer t;
        t.start();
        while (!m_painted.contains(w) && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return m_painted.contains(w);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            m_painted.insert(o);
        return false;
    }

private:
    QSet<const QObject*> m_painted;
};

// A plain Qt window: a picture and a button that turns to the other window.
class PlainWindow : public QWidget {
public:
    PlainWindow(const QImage& picture, const std::function<void()>& turn) : m_picture(picture) {
        setFixedSize(m_picture.width() + 120, m_picture.height() + 20);
        m_button = new QPushButton(QStringLiteral(">"), this);
        m_button->setGeometry(m_picture.width() + 20, 10, 80, 30);
        connect(m_button, &QPushButton::clicked, this, turn);
    }
    QPushButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.drawImage(10, 10, m_picture);
    }

private:
    QImage m_picture;
    QPushButton* m_button;
};

// A picture as a plain program holds it, with lines across so that the paint
// has something to show.
QImage plainPicture(int seed) {
    QImage img(640, 480, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 5));
    for (int i = 0; i < 40; ++i)
        p.drawLine((i * 37 + seed) % 640, 0, (i * 91 + seed) % 640, 479);
    return img;
}

// The plain turns' time so far, for PageTurn's ratio.
double plainTurnSeconds = 0;
qint64 plainTurns = 0;

void PlainWindowTurn(benchmark::State& state) {
    const QImage pictures[2] = {plainPicture(0), plainPicture(300)};
    int shown = 0;
    PlainWindow* window = nullptr;
    std::function<void()> turn;
    turn = [&] {
        window->close();
        window->deleteLater();
        shown = 1 - shown;
        window = new PlainWindow(pictures[shown], turn);
        window->show();
    };
    PaintLog log;
    window = new PlainWindow(pictures[0], turn);
    window->show();
    if (!log.waitFor(window, 5000)) {
        state.SkipWithError("the first window was never painted");
        delete window;
        return;
    }
    for (auto _ : state) {
        log.clear();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(window->button(), Qt::LeftButton);
        if (!log.waitFor(window, 5000)) {
            state.SkipWithError("the next window was never painted");
            break;
        }
        const double seconds = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        plainTurnSeconds += seconds;
        ++plainTurns;
        settle();
    }
    delete window;
    settle();
}
BENCHMARK(PlainWindowTurn)->Unit(benchmark::kMillisecond)->UseManualTime();

void PageTurn(benchmark::State& state) {
    if (!startProgram()) {
        state.SkipWithError("page 1 was never painted");
        return;
    }
    PaintLog log;
    double total = 0;
    for (auto _ : state) {
        const int from = application->state().currentPage;
        page::PageWindow* w = application->pages().liveWindow(from);
        if (!w) {
            state.SkipWithError("no page is open");
            break;
        }
        log.clear();
        QElapsedTimer t;
        t.start();
        QTest::mouseClick(w->controls().forwardButton(), Qt::LeftButton);
        page::PageWindow* next = application->pages().liveWindow(from % 100 + 1);
        if (!next || !log.waitFor(next->controls().canvas(), 5000)) {
            state.SkipWithError("the next page was never painted");
            break;
        }
        const double seconds = double(t.nsecsElapsed()) * 1e-9;
        state.SetIterationTime(seconds);
        total += seconds;
        settle();
    }
    if (plainTurns > 0 && state.iterations() > 0)
        state.counters["vs_plain"] = (total / double(state.iterations())) / (plainTurnSeconds / double(plainTurns));
    stopProgram();
}
BENCHMARK(PageTurn)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceMain;
    sinceMain.start();
    benchsupport::useQuietPlatform();
    QApplication qtApp(argc, argv);
    const qint64 qtAppMs = sinceMain.elapsed();
    // The very first start in this process, with nothing warm yet.
    QElapsedTimer cold;
    cold.start();
    const bool started = startProgram();
    const qint64 coldMs = cold.elapsed();
    stopProgram();
    if (!started) {
        std::fprintf(stderr, "bench_page: page 1 was never painted\n");
        return 1;
    }
    std::printf("QApplication made in %lld ms; then the first start to the first painted page took %lld ms\n",
                static_cast<long long>(qtAppMs), static_cast<long long>(coldMs));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
