#pragma once
// The most resident memory the process reached during a stretch of code, as
// the kernel counts it: its high-water mark is set back to the present at the
// start (Linux's clear_refs), and read at the end.
#include <fstream>
#include <string>

namespace tavrin_bench {

class PeakRss {
 public:
  PeakRss() {
    std::ofstream("/proc/self/clear_refs") << "5";
    start_ = read("VmRSS:");
  }
  // Megabytes above the resident memory at the start.
  double growthMb() const { return static_cast<double>(read("VmHWM:") - start_) / 1024.0; }

 private:
  static long read(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long kib = 0;
    while (status >> name) {
      if (name == field) {
        status >> kib;
        return kib;
      }
      status.ignore(1 << 16, '\n');
    }
    return 0;
  }
  long start_ = 0;
};

}  // namespace tavrin_bench
