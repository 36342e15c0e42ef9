// From a click to the sound, with the real note players and the program's own
// audio output, offscreen. The output's device is the benchmark's: it asks for
// samples only when the benchmark does, on the benchmark's own thread, which is
// then the one thread that renders the synthesiser, as the sound device's
// thread is in the program.
//
//   - ClickToNoteOn: a page freshly opened by the forward button, then a click on
//     its first dot and the tone timer's tick that plays that click's tone, until
//     the note-on has reached the synthesiser. The timer's own 150 ms wait is not
//     part of it (the tick is run at once), nor is the page turn.
//   - ClickToSamples: the same, until the output has rendered the tone into the
//     next buffer the device asks for (1024 frames, as the sound server's
//     stream holds). What the device then takes to play that buffer is the
//     device's.
//
// Before the benchmark the program prints how long the synthesiser took to load
// its sound font, and its resident size after page 1 has been played whole
// (tones, signal notes, the chime, the colouring tone). For the size a real X
// server counts:
//
//   xvfb-run -a env QT_QPA_PLATFORM=xcb build/bench_sound --benchmark_filter=none
//
//   bench_sound --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "page/tones.h"
#include "widgets/canvas.h"
#include "page/pagewindow.h"
#include "audiotestsupport.h"
#include "benchsupport.h"
#include "testsupport.h"
#include "audio/audiooutput.h"
#include "audio/fluidengine.h"
#include "audio/fluidengineloader.h"
#include "page/devices.h"
#include "shell/app.h"
#include "shell/pageregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::clickAt;
using testsupport::settle;

constexpr int kBufferFrames = 1024;

// What the output's device renders, asked for by the benchmark.
std::shared_ptr<testsupport::DeviceScript> gDevice = std::make_shared<testsupport::DeviceScript>();
std::shared_ptr<audio::AudioOutput> gOutput;

// The next buffer the device asks for: its loudest sample. The buffers are made
// once, so that the benchmark times the rendering alone.
float askForBuffer() {
    static std::vector<float> left(kBufferFrames), right(kBufferFrames);
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    gDevice->render(left.data(), right.data(), kBufferFrames);
    return testsupport::peak(left);
}

// The device plays in real time whenever the event loop runs.
void keepPlaying(QObject* owner) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, [] {
        gOutput->tick();
        askForBuffer();
    });
    timer->start(kBufferFrames * 1000 / 44100);
}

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
bool clickFirstDotAndTick(page::PageWindow* w, const audio::FluidEngine& engine) {
    const int before = engine.activeVoices();
    clickAt(w, firstDot(w));
    w->tones()->advance();
    return engine.activeVoices() > before;
}

// The silencing tick, and the release tails let die away.
void endTone(page::PageWindow* w) {
    w->tones()->advance();
    for (int i = 0; i < 44100 / kBufferFrames; ++i)
        askForBuffer();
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
    clickAt(w, w->controls().canvas()->geometry().center());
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
std::shared_ptr<audio::FluidEngine> gEngine;

// A fresh page by the forward button; none when it did not turn.
page::PageWindow* turnPage() {
    page::PageWindow* old = application->pages().liveWindow(application->state().currentPage);
    old->turnForward();
    settle();
    page::PageWindow* w = application->pages().liveWindow(application->state().currentPage);
    return w == old ? nullptr : w;
}

// Each iteration opens a fresh page (untimed), then times the click and what
// follows it, which says whether the tone got as far as it should.
template <typename Click>
void timeClicks(benchmark::State& state, Click click, const char* failure) {
    for (auto _ : state) {
        state.PauseTiming();
        page::PageWindow* w = turnPage();
        if (!w) {
            state.SkipWithError("the page did not turn");
            break;
        }
        state.ResumeTiming();
        const bool reached = click(w);
        state.PauseTiming();
        if (!reached) {
            state.SkipWithError(failure);
            break;
        }
        endTone(w);
        state.ResumeTiming();
    }
}

void ClickToNoteOn(benchmark::State& state) {
    timeClicks(state, [](page::PageWindow* w) { return clickFirstDotAndTick(w, *gEngine); },
               "no note reached the synthesiser");
}
// Each iteration turns a page (untimed, about 15 ms): a fixed count keeps the run short.
BENCHMARK(ClickToNoteOn)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

void ClickToSamples(benchmark::State& state) {
    timeClicks(
        state,
        [](page::PageWindow* w) {
            clickFirstDotAndTick(w, *gEngine);
            return askForBuffer() >= 1e-4f;
        },
        "the tone was not in the next buffer");
}
BENCHMARK(ClickToSamples)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchsupport::useQuietPlatform();
    QApplication qtApp(argc, argv);
    QElapsedTimer first;
    first.start();
    page::Devices s = testsupport::fakeDevices();
    auto synthesiser = std::make_shared<audio::FluidEngineLoader>(
        [] { return std::make_shared<audio::FluidEngine>(VELK_SOUNDFONT); });
    s.newNotePlayer = [synthesiser](int instrument) { return synthesiser->newPlayer(instrument); };
    audio::AudioOutput::Options output;
    output.synthesiser = synthesiser->readyEngine();
    output.openDevice = testsupport::scriptedDevices(gDevice);
    output.ownThread = false;
    gOutput = std::make_shared<audio::AudioOutput>(std::move(output));
    gOutput->tick();
    s.sounds = gOutput;
    s.executablePath = [] { return QStringLiteral(VELK_TEST_BUNDLE "/Contents/MacOS/Velk Dot to Dot"); };
    s.messageBox = [](QWidget*, const QString& text) {
        std::fprintf(stderr, "bench_sound: the program said: %s\n", qPrintable(text));
        std::abort();
    };
    application = std::make_unique<shell::App>(std::move(s));
    application->startup();
    settle();
    page::PageWindow* w = application->pages().liveWindow(1);
    if (!w) {
        std::fprintf(stderr, "bench_sound: page 1 did not open\n");
        return 1;
    }
    const qint64 startMs = first.elapsed();
    gEngine = synthesiser->waitForEngine(std::chrono::seconds(30));
    const qint64 loadedMs = first.elapsed();
    if (!gEngine || !gEngine->hasSoundFont()) {
        std::fprintf(stderr, "bench_sound: the synthesiser has no sound font\n");
        return 1;
    }
    gOutput->tick();
    std::printf("start-up to page 1: %lld ms; the synthesiser and its sound font ready: %lld ms after the start\n",
                static_cast<long long>(startMs), static_cast<long long>(loadedMs));
    keepPlaying(application.get());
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
    gOutput.reset();
    return 0;
}
