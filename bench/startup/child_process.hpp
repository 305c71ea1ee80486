#pragma once
// A started program for the start-up measurement: its own environment, its
// stdout read line by line, its resource use taken when it ends.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace tavrin_bench {

// The environment of this process with `changes` applied; an empty value
// removes the variable.
inline std::vector<std::string> environment_with(
    const std::map<std::string, std::string>& changes) {
  std::vector<std::string> texts;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto name = text.substr(0, text.find('='));
    if (!changes.contains(name)) texts.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) texts.push_back(name + "=" + value);
  }
  return texts;
}

struct Usage {
  double cpu_ms = 0;  // user and system, all threads
  double page_faults = 0;
};

class ChildProcess {
 public:
  // Starts the program with stdout on a pipe and stderr on /dev/null.
  ChildProcess(const std::vector<std::string>& arguments, std::vector<std::string> environment) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", 1, 0);
    // Nothing else of this process: a child that outlived it kept the stand-in
    // server's listening socket, and later connections hung in its backlog.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    std::vector<std::string> args_texts = arguments;
    std::vector<char*> args;
    for (auto& text : args_texts) args.push_back(text.data());
    args.push_back(nullptr);
    std::vector<char*> env;
    for (auto& text : environment) env.push_back(text.data());
    env.push_back(nullptr);
    const int spawned =
        posix_spawnp(&pid_, args_texts.front().c_str(), &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      throw std::runtime_error("cannot start " + arguments.front());
    }
    out_ = fds[0];
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() {
    if (pid_ > 0) finish(true);
  }

  // The next line of stdout; throws when the program ends before it or stays
  // silent for a minute.
  std::string read_line() {
    for (;;) {
      const auto end = seen_.find('\n');
      if (end != std::string::npos) {
        std::string line = seen_.substr(0, end);
        seen_.erase(0, end + 1);
        return line;
      }
      pollfd ready{.fd = out_, .events = POLLIN, .revents = 0};
      if (poll(&ready, 1, 60'000) != 1) throw std::runtime_error("the program fell silent");
      char buffer[256];
      const auto got = read(out_, buffer, sizeof buffer);
      if (got <= 0) throw std::runtime_error("the program ended early");
      seen_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Reads stdout up to and including the line `wanted`.
  void wait_for_line(const std::string& wanted) {
    while (read_line() != wanted) {
    }
  }

  double resident_mib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    double kib = 0;
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmRSS:", 0) == 0) kib = std::strtod(line.c_str() + 6, nullptr);
    }
    return kib / 1024.0;
  }

  // Waits for the end (after SIGTERM when `stop`); the resource use of the
  // whole run.
  Usage finish(bool stop) {
    if (stop) kill(pid_, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    close(out_);
    const auto ms = [](const timeval& time) {
      return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
    };
    return {ms(usage.ru_utime) + ms(usage.ru_stime),
            static_cast<double>(usage.ru_minflt + usage.ru_majflt)};
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string seen_;
};

}  // namespace tavrin_bench
