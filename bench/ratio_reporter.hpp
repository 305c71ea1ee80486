#pragma once
// Console reporter that also prints ratios of benchmarks of the same run, e.g.
// the core's path against a bare baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavrin_bench {

// numerator time / denominator time, printed as "<label>: <ratio>". With
// `processor_time`, the ratio of the calling thread's processor times follows
// it: on a shared machine it holds where the wall clock wanders (single-thread
// benchmarks only).
struct Ratio {
  std::string label, numerator, denominator;
  bool processor_time = false;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}
  RatioReporter(std::string label, std::string numerator, std::string denominator)
      : RatioReporter(
            std::vector<Ratio>{{std::move(label), std::move(numerator), std::move(denominator)}}) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // With repetitions, their median: one run slowed by the rest of a busy
      // machine moves a mean, not a median.
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
      // Under its full name ("BM_ShrinkStep/0/iterations:1/real_time"); a ratio
      // names a benchmark by a prefix of it.
      times_[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& ratio : ratios_) {
      const auto numerator = find(ratio.numerator);
      const auto denominator = find(ratio.denominator);
      if (numerator == times_.end() || denominator == times_.end()) {
        // A ratio that silently vanished looked like a benchmark that ran.
        std::fprintf(stderr, "%s: no benchmark named %s\n", ratio.label.c_str(),
                     (numerator == times_.end() ? ratio.numerator : ratio.denominator).c_str());
        missing_ = true;
        continue;
      }
      const auto [real, cpu] = numerator->second;
      const auto [base_real, base_cpu] = denominator->second;
      if (real > 0 && base_real > 0)
        std::printf("%s: %.3f\n", ratio.label.c_str(), real / base_real);
      if (ratio.processor_time && cpu > 0 && base_cpu > 0)
        std::printf("%s, processor time: %.3f\n", ratio.label.c_str(), cpu / base_cpu);
    }
  }

  // Every ratio found both of its benchmarks.
  bool complete() const { return !missing_; }

 private:
  using Times = std::map<std::string, std::pair<double, double>>;  // real, processor

  // The benchmark of that name, else the first whose name continues it after a
  // "/" (arguments, iterations, time kind): "BM_ShrinkStep/0" is not
  // "BM_ShrinkStep/0x".
  Times::const_iterator find(const std::string& name) const {
    if (const auto exact = times_.find(name); exact != times_.end()) return exact;
    for (auto next = times_.lower_bound(name);
         next != times_.end() && next->first.starts_with(name); ++next)
      if (next->first[name.size()] == '/') return next;
    return times_.end();
  }

  std::vector<Ratio> ratios_;
  Times times_;
  bool missing_ = false;
};

// main() body for a benchmark program that reports its ratios.
inline int run_with_ratio(int argc, char** argv, RatioReporter reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.complete() ? 0 : 1;
}

}  // namespace tavrin_bench
