// Opening the Help window on the largest help text the program reads, offscreen.
// Laying out a paragraph that has nowhere to break costs time that grows with
// the square of its length, so the worst help text is one unbroken line as long
// as the reader accepts:
//
//   - HelpOpen/kind: the Help command until the window's text has been painted,
//     with its default text the largest the reader takes, of one of these kinds:
//       0  the shipped default text, for comparison;
//       1  one line of "W", the widest plain letter;
//       2  bytes that are no UTF-8 at all, each shown as a replacement character;
//       3  one line of "W" and an Arabic letter by turns: every letter is a run of
//          its own, in its own writing direction, the costliest to lay out found.
//     The window is closed after each open, untimed; the text is read from the
//     bundle once, as in the program.
//
//   bench_help --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include "platform/boundedread.h"
#include "shell/helpwindow.h"
#include "shell/infowindows.h"
#include "benchsupport.h"
#include "testsupport.h"

#include <QAction>
#include <QApplication>
#include <QTextEdit>
#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace testsupport;

using benchsupport::PaintWatch;

// A text of the given kind, exactly as many bytes as the reader accepts.
QByteArray largestText(int kind) {
    QByteArray unit;
    switch (kind) {
    case 1:
        unit = "W";
        break;
    case 2:
        unit = "\xff";
        break;
    default:
        unit = "W\xd8\xb9"; // W and the Arabic letter ain
        break;
    }
    QByteArray text;
    text.reserve(qsizetype(platform::kMaxTextBytes));
    while (text.size() + unit.size() <= platform::kMaxTextBytes)
        text += unit;
    text += QByteArray(qsizetype(platform::kMaxTextBytes) - text.size(), 'W');
    return text;
}

void HelpOpen(benchmark::State& state) {
    const int kind = int(state.range(0));
    FakeBundle bundle;
    const bool written = kind == 0 ? bundle.copy(QStringLiteral("ReadMeFirst0.txt"))
                                   : bundle.write(QStringLiteral("ReadMeFirst0.txt"), largestText(kind));
    if (!written) {
        state.SkipWithError("the help text could not be written");
        return;
    }
    bundle.use();
    buildProgram();
    sharedState().fontFamily = QStringLiteral("Geneva");
    sharedState().fontSize = 12;
    QAction* help = menuAction(QStringLiteral("HelpHelp"));
    qint64 shownChars = 0;
    for (auto _ : state) {
        shell::HelpWindow* w = infoWindows().help();
        PaintWatch watch(w->textView()->viewport());
        help->trigger();
        if (!watch.wait(60000)) {
            state.SkipWithError("the help text was never painted");
            break;
        }
        state.PauseTiming();
        shownChars = w->textView()->toPlainText().size();
        w->close();
        settle();
        state.ResumeTiming();
    }
    state.counters["chars"] = double(shownChars);
    stopProgram();
}
BENCHMARK(HelpOpen)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    benchsupport::useQuietPlatform();
    QApplication qtApp(argc, argv);
    std::printf("largest help text read: %lld bytes\n", static_cast<long long>(platform::kMaxTextBytes));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
