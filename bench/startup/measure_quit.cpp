// measure_quit APP [ROUNDS] [SECONDS_BEFORE]
// How long the application takes to quit: a restored session (keyring,
// stand-in server with its demo data, a virtual X server) that has run for
// SECONDS_BEFORE (default 3; the live connection is up, the list is loaded)
// is asked to quit; the time from that request to the end of the process,
// median and longest of ROUNDS (default 5). The shell's QCoreApplication::quit
// is the request, as when the last window closes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "measured_desktop.hpp"

namespace {

using tavrin_bench::ChildProcess;
using tavrin_bench::MeasuredDesktop;
using tavrin_bench::Renderer;
using tavrin_bench::Screen;
using Clock = std::chrono::steady_clock;

double quitOnce(const MeasuredDesktop& desktop, const std::string& app, int secondsBefore) {
  auto environment = desktop.environment(Renderer::software, Screen::restored, "main");
  environment.push_back("TAVRIN_QUIT_AFTER_MS=" + std::to_string(secondsBefore * 1000));
  ChildProcess child({app}, environment);
  child.wait_for_line("main-frame");
  child.wait_for_line("quitting");
  const auto asked = Clock::now();
  child.finish(false);
  return std::chrono::duration<double, std::milli>(Clock::now() - asked).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: measure_quit APP [ROUNDS] [SECONDS_BEFORE]\n");
    return 2;
  }
  const std::string app = argv[1];
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int secondsBefore = argc > 3 ? std::max(0, std::atoi(argv[3])) : 3;
  MeasuredDesktop desktop;
  std::vector<double> samples;
  for (int round = 0; round < rounds; ++round)
    samples.push_back(quitOnce(desktop, app, secondsBefore));
  std::sort(samples.begin(), samples.end());
  std::printf("quit: median %.0f ms, longest %.0f ms (%d rounds, after %d s)\n",
              samples[samples.size() / 2], samples.back(), rounds, secondsBefore);
  return 0;
}
