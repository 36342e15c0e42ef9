// Opening a page and starting the program, offscreen, on the tests' fake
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
//
//   bench_page --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "page/pagewindow.h"
#include "benchsupport.h"
#include "testsupport.h"
#include "widgets/canvas.h"
#include "platform/services.h"
#include "shell/app.h"
#include "shell/pageregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using testsupport::settle;

using benchsupport::PaintWatch;

std::unique_ptr<shell::App> application;

// The fakes, run from the bundle the build made; any message means the
// program could not do what is measured.
platform::Services benchServices() {
    platform::Services s = testsupport::fakeServices();
    s.messageBox = [](QWidget*, const QString& text) {
        std::fprintf(stderr, "bench_page: the program said: %s\n", qPrintable(text));
        std::abort();
    };
    return s;
}

// Start-up until page 1 is painted; false when it never is.
bool startProgram() {
    application = std::make_unique<shell::App>(benchServices());
    application->startup();
    page::PageWindow* w = application->pages().liveWindow(1);
    if (!w)
        return false;
    PaintWatch watch(w->canvas());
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
        PaintWatch watch(w->canvas());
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
    shell::App program(benchServices());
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
