// One stroke segment of the scratch canvas (a 50 wide quad and the dab at its
// end) marked against about 2000 coverage dots, the 20 px grid over a picture
// nearly as large as the screen: most dots stop at the box prefilter.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/game/dotManager.h"
#include "app/game/paintManager.h"

namespace {

std::vector<engine::Point> grid() {
    std::vector<engine::Point> pts;
    for (int i = 0; i < 57; ++i)
        for (int j = 0; j < 36; ++j) pts.push_back({20.0 * i - 560, 20.0 * j - 350});
    return pts;  // 2052 dots
}

void BM_SegmentAgainst2000Dots(benchmark::State& state) {
    namespace dots = app::dotManager;
    const auto pts = grid();
    dots::setDots(pts);
    long n = 0;
    for (auto _ : state) {
        if (++n % 500 == 0) {  // fresh dots now and then, as a new picture brings
            state.PauseTiming();
            dots::setDots(pts);
            state.ResumeTiming();
        }
        const double x = double(n % 100) * 11 - 550, y = double(n % 37) * 19 - 350;
        auto seg = app::paintManager::getRect({x, y}, {x + 14, y + 9}, 25);
        benchmark::DoNotOptimize(dots::checkDotsRect(seg.quad));
        benchmark::DoNotOptimize(dots::checkDotsCircle(x + 14, y + 9, 25));
    }
    dots::cleanUp();
}

}  // namespace

BENCHMARK(BM_SegmentAgainst2000Dots)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
