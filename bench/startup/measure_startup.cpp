// measure_startup APP FLOOR [ROUNDS] [IDLE_SECONDS]
// Start-up of the application against a bare Qt Quick Controls window of its
// kind (FLOOR), side by side in one run on a virtual X server, with GL
// (llvmpipe) and with the software renderer: exec to the first frame (median of
// ROUNDS alternating starts, default 5), for the sign-in screen and for a
// restored session (there also to the first frame of the main window), and
// resident memory after IDLE_SECONDS (default 10) at rest. On a busy machine
// the times scatter; the CPU time and page faults of the timed starts (up to
// their exit) scatter far less and are printed beside them.
//
// Runs itself on a private session bus (dbus-run-session) with its own
// keyring, which holds the token of the restored session.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child_process.hpp"
#include "measured_desktop.hpp"

namespace {

using tavrin_bench::ChildProcess;
using tavrin_bench::MeasuredDesktop;
using tavrin_bench::Renderer;
using tavrin_bench::Screen;
using Clock = std::chrono::steady_clock;

struct Program {
  std::string path;
  Screen screen;
};

struct Samples {
  std::vector<double> first_frame_ms, main_frame_ms, cpu_ms, page_faults, resident_mib;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double since(Clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
}

// One start up to its first frame (and, for a restored session, up to the
// main window's), which the program then quits after.
void timed_start(const MeasuredDesktop& desktop, Renderer renderer, const Program& program,
                 Samples& into) {
  const bool restored = program.screen == Screen::restored;
  const auto begin = Clock::now();
  ChildProcess child({program.path},
                     desktop.environment(renderer, program.screen, restored ? "main" : "quit"));
  child.wait_for_line("first-frame");
  into.first_frame_ms.push_back(since(begin));
  if (restored) {
    child.wait_for_line("main-frame");
    into.main_frame_ms.push_back(since(begin));
  }
  const auto usage = child.finish(false);
  into.cpu_ms.push_back(usage.cpu_ms);
  into.page_faults.push_back(usage.page_faults);
}

// The programs at rest side by side: memory does not depend on who else runs.
void resident_at_rest(const MeasuredDesktop& desktop, Renderer renderer,
                      const std::vector<Program>& programs, int idle_seconds,
                      std::vector<Samples>& into) {
  std::vector<std::unique_ptr<ChildProcess>> children;
  for (const auto& program : programs) {
    children.push_back(
        std::make_unique<ChildProcess>(std::vector<std::string>{program.path},
                                       desktop.environment(renderer, program.screen, "1")));
  }
  for (auto& child : children) child->wait_for_line("first-frame");
  std::this_thread::sleep_for(std::chrono::seconds(idle_seconds));
  for (std::size_t i = 0; i < children.size(); ++i) {
    into[i].resident_mib.push_back(children[i]->resident_mib());
  }
}

struct Row {
  const char* label;
  std::size_t program;  // index of the application's program
  std::function<const std::vector<double>&(const Samples&)> values;
  std::function<const std::vector<double>&(const Samples&)> floor_values;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure_startup APP FLOOR [ROUNDS] [IDLE_SECONDS]\n");
    return 2;
  }
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr ||
      std::getenv("TAVRIN_STARTUP_BUS") == nullptr) {
    std::vector<char*> again{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
    for (int i = 0; i < argc; ++i) again.push_back(argv[i]);
    again.push_back(nullptr);
    setenv("TAVRIN_STARTUP_BUS", "1", 1);
    execvp("dbus-run-session", again.data());
    std::perror("measure_startup: dbus-run-session");
    return 1;
  }
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const int idle_seconds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 10;
  // The floor first, then the application on the sign-in screen and restored.
  const std::vector<Program> programs{
      {argv[2], Screen::signin}, {argv[1], Screen::signin}, {argv[1], Screen::restored}};
  const std::vector<std::pair<Renderer, const char*>> renderers{
      {Renderer::gl, "GL (llvmpipe)"}, {Renderer::software, "software renderer"}};
  try {
    MeasuredDesktop desktop;
    std::vector<std::vector<Samples>> samples(renderers.size(),
                                              std::vector<Samples>(programs.size()));
    for (std::size_t r = 0; r < renderers.size(); ++r) {
      Samples warm_up;  // the page cache, the shader cache and the QML cache
      for (const auto& program : programs)
        timed_start(desktop, renderers[r].first, program, warm_up);
      for (int round = 0; round < rounds; ++round) {
        for (std::size_t p = 0; p < programs.size(); ++p) {
          // Alternating order, so that neither side always follows the other.
          const std::size_t which = round % 2 == 0 ? p : programs.size() - 1 - p;
          timed_start(desktop, renderers[r].first, programs[which], samples[r][which]);
        }
      }
      for (int round = 0; round < std::max(1, rounds / 2); ++round) {
        resident_at_rest(desktop, renderers[r].first, programs, idle_seconds, samples[r]);
      }
    }

    const auto first = [](const Samples& s) -> const std::vector<double>& {
      return s.first_frame_ms;
    };
    const auto main_frame = [](const Samples& s) -> const std::vector<double>& {
      return s.main_frame_ms;
    };
    const auto resident = [](const Samples& s) -> const std::vector<double>& {
      return s.resident_mib;
    };
    const auto cpu = [](const Samples& s) -> const std::vector<double>& { return s.cpu_ms; };
    const auto faults = [](const Samples& s) -> const std::vector<double>& {
      return s.page_faults;
    };
    const std::vector<Row> rows{
        {"exec -> first frame, sign-in (ms)", 1, first, first},
        {"exec -> first frame, restored (ms)", 2, first, first},
        {"exec -> main window frame, restored (ms)", 2, main_frame, first},
        {"resident at rest, sign-in (MiB)", 1, resident, resident},
        {"resident at rest, restored (MiB)", 2, resident, resident},
        {"cpu time to exit, sign-in (ms)", 1, cpu, cpu},
        {"cpu time to exit, restored (ms)", 2, cpu, cpu},
        {"page faults to exit, sign-in", 1, faults, faults},
    };
    std::printf(
        "start-up against a bare Qt Quick Controls window (Xvfb; median of %d starts, "
        "memory after %d s at rest)\n",
        rounds, idle_seconds);
    std::printf("%-42s", "");
    for (const auto& renderer : renderers) std::printf(" | %-26s", renderer.second);
    std::printf("\n%-42s", "");
    for (std::size_t r = 0; r < renderers.size(); ++r) {
      std::printf(" | %8s %8s %8s", "app", "floor", "ratio");
    }
    std::printf("\n");
    for (const auto& row : rows) {
      std::printf("%-42s", row.label);
      for (std::size_t r = 0; r < renderers.size(); ++r) {
        const double app = median(row.values(samples[r][row.program]));
        const double floor = median(row.floor_values(samples[r][0]));
        std::printf(" | %8.1f %8.1f %8.3f", app, floor, app / floor);
      }
      std::printf("\n");
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "measure_startup: %s\n", error.what());
    return 1;
  }
  return 0;
}
