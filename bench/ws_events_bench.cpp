// Live events decoded and delivered per second over loopback, beside a bare
// Beast client that reads and parses the same frames (the floor) and one that
// only reads them. Prints events/s for each and the ratios engine rate / bare
// rate.
#include <benchmark/benchmark.h>

#include "bare_live_reader.hpp"
#include "live_frames.hpp"
#include "ratio_reporter.hpp"

namespace {

using namespace tavrin_bench::live;

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_EngineDecodeDeliver(benchmark::State& state) { run_core_engine(state, fixture()); }

// Reads whole frames and counts their events; no JSON is looked at.
void BM_BareBeastRead(benchmark::State& state) {
  run_bare_reader(state, fixture(), BareWork::Read);
}

// Reads and parses each frame: the floor of what the engine must do.
void BM_BareReadParse(benchmark::State& state) {
  run_bare_reader(state, fixture(), BareWork::ReadAndParse);
}

BENCHMARK(BM_BareBeastRead)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_BareReadParse)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineDecodeDeliver)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Rates are inverse times: bare time / engine time is engine rate / bare rate.
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter({{"engine events/s / bare read+parse events/s",
                                    "BM_BareReadParse", "BM_EngineDecodeDeliver"},
                                   {"engine events/s / bare read events/s", "BM_BareBeastRead",
                                    "BM_EngineDecodeDeliver"}}));
}
