#pragma once
// Console reporter that also prints the ratio of two benchmarks of the same run,
// e.g. the core's path against a bare baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace tavrin_bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(std::string label, std::string numerator, std::string denominator)
      : label_(std::move(label)),
        numerator_(std::move(numerator)),
        denominator_(std::move(denominator)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "mean") continue;
      const std::string name = run.benchmark_name();
      if (name.starts_with(numerator_)) numerator_time_ = run.GetAdjustedRealTime();
      if (name.starts_with(denominator_)) denominator_time_ = run.GetAdjustedRealTime();
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (numerator_time_ > 0 && denominator_time_ > 0)
      std::printf("%s: %.3f\n", label_.c_str(), numerator_time_ / denominator_time_);
  }

 private:
  std::string label_, numerator_, denominator_;
  double numerator_time_ = 0;
  double denominator_time_ = 0;
};

// main() body for a benchmark program that reports one ratio.
inline int run_with_ratio(int argc, char** argv, RatioReporter reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace tavrin_bench
