// From a click to the sound, with the real note players (headless the
// synthesiser renders to no device, but it is the program's own), offscreen.
//
//   - ClickToNoteOn: a page freshly opened by the forward button, then a click on
//     its first dot and the tone timer's tick that plays that click's tone, until
//     the note-on has reached the synthesiser. The timer's own 150 ms wait is not
//     part of it (the tick is run at once), nor is the page turn.
//
// Before the benchmark the program prints how long the very first tone of the run
// took, when the synthesiser may still be loading its sound font, and its resident
// size after page 1 has been played whole (tones, signal notes, the chime, the
// colouring tone). For the size a real X server counts:
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench_sound --benchmark_filter=none
//
//   bench_sound --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "page/tones.h"
#include "widgets/canvas.h"
#include "page/pagewindow.h"
#include "benchsupport.h"
#include "testsupport.h"
#include "platform/fluidplayer.h"
#include "platform/services.h"
#include "shell/app.h"
#include "shell/pageregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

using testsupport::clickAt;
using testsupport::settle;

// The first dot that a child can click: some pages keep spare dots off the window.
QPoint firstDot(page::PageWindow* w) {
    const QRect window = w->content()->rect();
    for (const page::DotData& d : w->puzzle().dots)
        if (window.contains(d.centre()))
            return d.centre();
    return {};
}

// Click on the page's first dot and the tick that plays its tone; false when no
// note reached the synthesiser.
bool clickFirstDotAndTick(page::PageWindow* w, const platform::FluidEngine& engine) {
    const int before = engine.activeVoices();
    clickAt(w, firstDot(w));
    w->tones()->advance();
    return engine.activeVoices() > before;
}

// The silencing tick, and the release tails let die away.
void endTone(page::PageWindow* w, platform::FluidEngine& engine) {
    w->tones()->advance();
    std::vector<float> buffer(2 * 44100);
    engine.render(buffer.data(), 44100);
}

// Every line of the page found, as a child would, then a click on the coloured
// picture; false when the page never turned into its colouring page.
bool playWholePage(page::PageWindow* w) {
    const page::PagePuzzle& p = w->puzzle();
    const QRect window = w->content()->rect();
    for (int i = 0; i + 1 < p.usedDots; ++i) {
        if (!p.lineAccepted(i) || !window.contains(p.dots[i].centre()) || !window.contains(p.dots[i + 1].centre()))
            continue;
        clickAt(w, p.dots[i].centre());
        clickAt(w, p.dots[i + 1].centre());
        QTest::qWait(20);
    }
    QPointer<page::PageWindow> guard(w);
    if (!QTest::qWaitFor([&] { return !guard || guard->isColouringMode(); }, 3000) || !guard)
        return false;
    clickAt(w, w->canvas()->geometry().center());
    QTest::qWait(400); // the colouring tone, and its silencing tick
    return true;
}

double residentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::unique_ptr<shell::App> application;
std::shared_ptr<platform::FluidEngine> gEngine;

void ClickToNoteOn(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        page::PageWindow* old = application->pages().liveWindow(application->state().currentPage);
        old->turnForward();
        settle();
        page::PageWindow* w = application->pages().liveWindow(application->state().currentPage);
        if (!w || w == old) {
            state.SkipWithError("the page did not turn");
            break;
        }
        state.ResumeTiming();
        const bool sounded = clickFirstDotAndTick(w, *gEngine);
        state.PauseTiming();
        if (!sounded) {
            state.SkipWithError("no note reached the synthesiser");
            break;
        }
        endTone(w, *gEngine);
        state.ResumeTiming();
    }
}
// Each iteration turns a page (untimed, about 15 ms): a fixed count keeps the run short.
BENCHMARK(ClickToNoteOn)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchsupport::useQuietPlatform();
    QApplication qtApp(argc, argv);
    platform::Services s = platform::realServices();
    s.executablePath = [] { return QStringLiteral(VELK_TEST_BUNDLE "/Contents/MacOS/Velk Dot to Dot"); };
    s.messageBox = [](QWidget*, const QString& text) {
        std::fprintf(stderr, "bench_sound: the program said: %s\n", qPrintable(text));
        std::abort();
    };
    // Start-up and the first tone of the run, as soon as page 1 is there.
    QElapsedTimer first;
    first.start();
    application = std::make_unique<shell::App>(std::move(s));
    application->startup();
    settle();
    page::PageWindow* w = application->pages().liveWindow(1);
    if (!w) {
        std::fprintf(stderr, "bench_sound: page 1 did not open\n");
        return 1;
    }
    const qint64 startMs = first.elapsed();
    QElapsedTimer tone;
    tone.start();
    clickAt(w, firstDot(w));
    w->tones()->advance();
    const double toneMs = tone.nsecsElapsed() / 1e6;
    gEngine = platform::FluidEngine::shared();
    if (!gEngine->hasSoundFont()) {
        std::fprintf(stderr, "bench_sound: the synthesiser has no sound font\n");
        return 1;
    }
    std::printf("start-up to page 1: %lld ms; then the first tone of the run (click to note-on): %.2f ms\n",
                static_cast<long long>(startMs), toneMs);
    endTone(w, *gEngine);
    if (!playWholePage(w)) {
        std::fprintf(stderr, "bench_sound: page 1 never turned into its colouring page\n");
        return 1;
    }
    std::printf("resident size after page 1 has been played (%s): %.1f MB\n",
                qPrintable(QGuiApplication::platformName()), residentMb());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    testsupport::forgetRun(application.get());
    application.reset();
    return 0;
}
