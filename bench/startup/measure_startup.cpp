// measure_startup APP FLOOR [ROUNDS]
// Start-up of the application against the floor program, side by side in one
// run: time from exec to the first frame of the window (median of ROUNDS
// alternating starts) and resident memory 5 s after start. Both run
// offscreen with the same environment. On a busy machine the times scatter;
// the CPU time and page faults of the timed starts (up to their exit) scatter
// far less and are printed beside them.
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of the child's stdout
};

Child start(const std::string& program, const char* first_frame_mode) {
  std::vector<std::string> env_texts;
  for (char** entry = environ; *entry != nullptr; ++entry) env_texts.emplace_back(*entry);
  env_texts.emplace_back("QT_QPA_PLATFORM=offscreen");
  env_texts.emplace_back(std::string("TAVRIN_FIRST_FRAME=") + first_frame_mode);
  std::vector<char*> env;
  for (auto& text : env_texts) env.push_back(text.data());
  env.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
  std::string path = program;
  char* args[] = {path.data(), nullptr};
  Child child;
  if (posix_spawn(&child.pid, path.c_str(), &actions, nullptr, args, env.data()) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  child.out = fds[0];
  return child;
}

void wait_for_first_frame(const Child& child) {
  std::string seen;
  char buffer[64];
  while (seen.find("first-frame\n") == std::string::npos) {
    const auto got = read(child.out, buffer, sizeof buffer);
    if (got <= 0) throw std::runtime_error("child ended before its first frame");
    seen.append(buffer, static_cast<std::size_t>(got));
  }
}

rusage finish(Child& child, bool kill_it) {
  if (kill_it) kill(child.pid, SIGTERM);
  int status = 0;
  rusage usage{};
  wait4(child.pid, &status, 0, &usage);
  close(child.out);
  return usage;
}

double milliseconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

struct Start {
  double first_frame_ms = 0;
  double cpu_ms = 0;  // user and system, all threads, up to the exit
  double page_faults = 0;
};

Start timed_start(const std::string& program) {
  const auto begin = Clock::now();
  Child child = start(program, "quit");
  wait_for_first_frame(child);
  const auto elapsed = Clock::now() - begin;
  const rusage usage = finish(child, false);
  return {std::chrono::duration<double, std::milli>(elapsed).count(),
          milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime),
          static_cast<double>(usage.ru_minflt + usage.ru_majflt)};
}

double resident_mib_after_5s(const std::string& program) {
  Child child = start(program, "1");
  wait_for_first_frame(child);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  std::ifstream status("/proc/" + std::to_string(child.pid) + "/status");
  double kib = 0;
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) kib = std::strtod(line.c_str() + 6, nullptr);
  }
  finish(child, true);
  return kib / 1024.0;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: measure_startup APP FLOOR [ROUNDS]\n");
    return 2;
  }
  const std::string app = argv[1];
  const std::string floor = argv[2];
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
  try {
    timed_start(app);  // warm the page cache for both
    timed_start(floor);
    std::vector<double> app_ms, floor_ms, app_cpu, floor_cpu, app_faults, floor_faults;
    for (int round = 0; round < rounds; ++round) {
      const Start app_start = timed_start(app);
      const Start floor_start = timed_start(floor);
      app_ms.push_back(app_start.first_frame_ms);
      floor_ms.push_back(floor_start.first_frame_ms);
      app_cpu.push_back(app_start.cpu_ms);
      floor_cpu.push_back(floor_start.cpu_ms);
      app_faults.push_back(app_start.page_faults);
      floor_faults.push_back(floor_start.page_faults);
    }
    std::vector<double> app_mib, floor_mib;
    for (int round = 0; round < 3; ++round) {
      app_mib.push_back(resident_mib_after_5s(app));
      floor_mib.push_back(resident_mib_after_5s(floor));
    }
    const double app_frame = median(app_ms), floor_frame = median(floor_ms);
    const double app_rss = median(app_mib), floor_rss = median(floor_mib);
    std::printf("first frame: application %.1f ms, floor %.1f ms (median of %d)\n", app_frame,
                floor_frame, rounds);
    std::printf("resident 5 s after start: application %.1f MiB, floor %.1f MiB\n", app_rss,
                floor_rss);
    std::printf("first frame application/floor: %.3f\n", app_frame / floor_frame);
    std::printf("memory application/floor: %.3f\n", app_rss / floor_rss);
    const double app_cpu_ms = median(app_cpu), floor_cpu_ms = median(floor_cpu);
    const double app_fault_count = median(app_faults), floor_fault_count = median(floor_faults);
    std::printf("cpu time start to exit: application %.1f ms, floor %.1f ms, ratio %.3f\n",
                app_cpu_ms, floor_cpu_ms, app_cpu_ms / floor_cpu_ms);
    std::printf("page faults start to exit: application %.0f, floor %.0f, ratio %.3f\n",
                app_fault_count, floor_fault_count, app_fault_count / floor_fault_count);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "measure_startup: %s\n", error.what());
    return 1;
  }
  return 0;
}
