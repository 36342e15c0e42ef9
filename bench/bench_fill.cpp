// The region fill on a page-sized picture: the whole white canvas, and a maze of
// 1-pixel walls whose one corridor winds through the whole picture, each beside
// a plain pixel-by-pixel fill through QImage::pixel and setPixel.
//
//   bench_fill --benchmark_repetitions=10 --benchmark_report_aggregates_only=true
#include "page/floodfill.h"
#include "referencefill.h"

#include <QImage>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace {

constexpr int kW = 800, kH = 600;
constexpr QRgb kBlack = 0xff000000, kWhite = 0xffffffff;
constexpr QRgb kColours[2] = {0xffff8000, 0xff2040c0};

QImage whiteCanvas() {
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(kWhite);
    return img;
}

// A perfect maze (one path between any two cells) with 3-pixel corridors and
// 1-pixel black walls, carved by a depth-first walk with a fixed seed.
QImage maze() {
    constexpr int cell = 4;
    const int cw = (kW - 1) / cell, ch = (kH - 1) / cell;
    QImage img(kW, kH, QImage::Format_RGB32);
    img.fill(kBlack);
    auto open = [&](int x0, int y0, int w, int h) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                img.setPixel(x, y, kWhite);
    };
    std::vector<char> seen(size_t(cw) * ch, 0);
    std::vector<int> stack{0};
    seen[0] = 1;
    open(1, 1, cell - 1, cell - 1);
    QRandomGenerator g(12345);
    while (!stack.empty()) {
        const int c = stack.back();
        const int cx = c % cw, cy = c / cw;
        int choices[4], n = 0;
        const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        for (int d = 0; d < 4; ++d) {
            const int nx = cx + dx[d], ny = cy + dy[d];
            if (nx >= 0 && ny >= 0 && nx < cw && ny < ch && !seen[size_t(ny) * cw + nx])
                choices[n++] = d;
        }
        if (!n) {
            stack.pop_back();
            continue;
        }
        const int d = choices[g.bounded(n)];
        const int nx = cx + dx[d], ny = cy + dy[d];
        seen[size_t(ny) * cw + nx] = 1;
        open(1 + nx * cell, 1 + ny * cell, cell - 1, cell - 1);
        // Knock out the wall between the two cells: the last column (or row)
        // of whichever comes first.
        const int mx = std::min(cx, nx), my = std::min(cy, ny);
        if (dx[d])
            open(mx * cell + cell, 1 + cy * cell, 1, cell - 1);
        else
            open(1 + cx * cell, my * cell + cell, cell - 1, 1);
        stack.push_back(ny * cw + nx);
    }
    return img;
}

template <qint64 (*Fill)(QImage&, int, int, QRgb)>
void fillBench(benchmark::State& state, QImage img, QPoint seed) {
    // First fill outside the timing, so that every timed fill recolours the
    // same whole region from one colour to the other.
    const qint64 pixels = Fill(img, seed.x(), seed.y(), kColours[1]);
    int next = 0;
    qint64 last = 0;
    for (auto _ : state) {
        last = Fill(img, seed.x(), seed.y(), kColours[next]);
        next ^= 1;
        benchmark::DoNotOptimize(last);
        benchmark::ClobberMemory();
    }
    if (last != pixels)
        state.SkipWithError("a fill did not reach the whole region");
    state.counters["pixels"] = double(pixels);
    state.SetItemsProcessed(state.iterations() * pixels);
}

void BM_FloodFill_WholeCanvas(benchmark::State& s) { fillBench<page::floodFill>(s, whiteCanvas(), {400, 300}); }
void BM_Reference_WholeCanvas(benchmark::State& s) { fillBench<referenceFill>(s, whiteCanvas(), {400, 300}); }
void BM_FloodFill_Maze(benchmark::State& s) { fillBench<page::floodFill>(s, maze(), {1, 1}); }
void BM_Reference_Maze(benchmark::State& s) { fillBench<referenceFill>(s, maze(), {1, 1}); }

BENCHMARK(BM_FloodFill_WholeCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_WholeCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloodFill_Maze)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reference_Maze)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
