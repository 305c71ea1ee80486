#pragma once
// Console reporter that also prints ratios of benchmarks of the same run, e.g.
// the core's path against a bare baseline.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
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
      // A run that failed has no time: said at the end, and the program fails.
      if (run.error_occurred) {
        failed_.push_back(run.run_name.str() + ": " + run.error_message);
        continue;
      }
      // With repetitions, their median: one run slowed by the rest of a busy
      // machine moves a mean, not a median.
      if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
      const Times times{run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
      // A ratio names a benchmark as it was registered (a template's name as
      // written, or the name given with Name()), with its arguments after a
      // "/" where it has any; never by what the console adds to it
      // (iterations, time kind), nor by a part of its name.
      const auto& name = run.run_name;
      byName_[name.function_name][name.str()] = times;
      if (!name.args.empty()) byName_[name.function_name + "/" + name.args][name.str()] = times;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& failure : failed_)
      std::fprintf(stderr, "benchmark failed: %s\n", failure.c_str());
    for (const auto& ratio : ratios_) {
      const auto numerator = find(ratio.numerator);
      const auto denominator = find(ratio.denominator);
      if (!numerator || !denominator) {
        // A ratio that silently vanished looked like a benchmark that ran.
        std::fprintf(stderr, "%s: no single benchmark named %s; there are:%s\n",
                     ratio.label.c_str(), (numerator ? ratio.denominator : ratio.numerator).c_str(),
                     names().c_str());
        missing_ = true;
        continue;
      }
      const auto [real, cpu] = *numerator;
      const auto [base_real, base_cpu] = *denominator;
      if (real > 0 && base_real > 0)
        std::printf("%s: %.3f\n", ratio.label.c_str(), real / base_real);
      if (ratio.processor_time && cpu > 0 && base_cpu > 0)
        std::printf("%s, processor time: %.3f\n", ratio.label.c_str(), cpu / base_cpu);
    }
  }

  // Every benchmark ran, and every ratio found both of its benchmarks.
  bool complete() const { return !missing_ && failed_.empty(); }

 private:
  using Times = std::pair<double, double>;  // real, processor
  // A name a ratio may use → the full names of the runs it names.
  using Index = std::map<std::string, std::map<std::string, Times>>;

  // The one run this name stands for; none when it names none or several
  // (a benchmark with arguments named without them).
  std::optional<Times> find(const std::string& name) const {
    const auto found = byName_.find(name);
    if (found == byName_.end() || found->second.size() != 1) return std::nullopt;
    return found->second.begin()->second;
  }

  std::string names() const {
    std::string all;
    for (const auto& [name, runs] : byName_)
      if (runs.size() == 1) all += " \"" + name + "\"";
    return all;
  }

  std::vector<Ratio> ratios_;
  Index byName_;
  std::vector<std::string> failed_;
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
