// Peak memory of a 25 MiB upload through the application's proxy and the C
// boundary (FfiClient::uploadFile) against the core's own upload of the same
// bytes (the floor: nothing but the caller's copy and the chunks in flight).
// Prints how many extra copies of the file the boundary holds at its peak. The
// stand-in server runs in a child process, so that what it keeps does not count.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "api/uploads.hpp"
#include "server/conversation_store.hpp"
#include "server/stand_in_server.hpp"
#include "xbind/app_proxies.hpp"

namespace {

constexpr std::size_t kFileSize = 25u << 20;
constexpr const char* kToken = "tok";
constexpr double kMiB = 1024.0 * 1024.0;

struct Server {
  std::string base_url;
  std::int64_t conversation = 0;
};

// Runs the stand-in server in a child until the parent's end of `lifeline`
// closes; returns its address and a conversation to upload into.
Server start_server_process(int& lifeline) {
  int address_pipe[2], life_pipe[2];
  if (pipe(address_pipe) != 0 || pipe(life_pipe) != 0) std::exit(1);
  if (fork() == 0) {
    close(address_pipe[0]);
    close(life_pipe[1]);
    tavrin_test::StandInServer server{tavrin_test::ServerOptions{.threads = 4}};
    const auto me = server.state().add_user({.username = "bench", .token = kToken});
    const auto peer = server.state().add_user({.username = "peer", .token = "peer"});
    const auto conversation = server.state().with([&](tavrin_test::StateData& data) {
      return data.area<tavrin_test::ConversationData>()
          .add({.type = "direct", .members = {{me.id, "member"}, {peer.id, "member"}}})
          .id;
    });
    const std::string line = server.base_url() + " " + std::to_string(conversation) + "\n";
    if (write(address_pipe[1], line.data(), line.size()) < 0) _exit(1);
    char byte = 0;
    while (read(life_pipe[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  close(address_pipe[1]);
  close(life_pipe[0]);
  lifeline = life_pipe[1];
  std::string line;
  char byte = 0;
  while (read(address_pipe[0], &byte, 1) == 1 && byte != '\n') line += byte;
  close(address_pipe[0]);
  const auto blank = line.find(' ');
  return Server{line.substr(0, blank), std::stoll(line.substr(blank + 1))};
}

long status_kib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string word;
  long value = 0;
  while (status >> word)
    if (word == key && status >> value) return value;
  return -1;
}

// The resident set's high-water mark above its size when the probe starts.
class PeakProbe {
 public:
  PeakProbe() {
    std::ofstream("/proc/self/clear_refs") << "5";  // resets the high-water mark
    start_kib_ = status_kib("VmRSS:");
  }
  double peak_mib() const { return (status_kib("VmHWM:") - start_kib_) * 1024.0 / kMiB; }

 private:
  long start_kib_ = 0;
};

struct World {
  Server server;
  std::vector<std::uint8_t> file;
};

World* world = nullptr;
double boundary_peak = 0, core_peak = 0;

template <class Upload>
void measure(benchmark::State& state, Upload&& upload, double& peak) {
  for (auto _ : state) {
    const PeakProbe probe;
    if (!upload()) state.SkipWithError("upload failed");
    peak = std::max(peak, probe.peak_mib());
  }
  state.counters["peak_MiB"] = peak;
}

void BM_UploadThroughBoundary(benchmark::State& state) {
  const auto client = tavrin_app::binding::FfiClient::withToken(world->server.base_url, kToken);
  measure(
      state,
      [&] {
        try {
          client.uploadFile(world->server.conversation, world->file, "bench.bin",
                            "application/octet-stream", std::nullopt, std::nullopt);
          return true;
        } catch (const std::exception&) {
          return false;
        }
      },
      boundary_peak);
}
BENCHMARK(BM_UploadThroughBoundary)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_UploadInTheCore(benchmark::State& state) {
  const auto client =
      tavrin_core::api::ApiClient::with_token(world->server.base_url, std::string(kToken));
  measure(
      state,
      [&] {
        return tavrin_core::api::upload_file(client, world->server.conversation, world->file,
                                             "bench.bin", "application/octet-stream", std::nullopt,
                                             {})
            .has_value();
      },
      core_peak);
}
BENCHMARK(BM_UploadInTheCore)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  int lifeline = -1;
  World instance{start_server_process(lifeline), std::vector<std::uint8_t>(kFileSize)};
  std::mt19937 random(7);
  for (auto& byte : instance.file) byte = static_cast<std::uint8_t>(random());
  world = &instance;
  // The first-use check and the client's first connection before any probe.
  (void)tavrin_app::binding::coreVersion();

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const double file_mib = kFileSize / kMiB;
  std::printf("peak above the caller's file, 25 MiB upload: boundary %.1f MiB, core %.1f MiB\n",
              boundary_peak, core_peak);
  std::printf("extra copies of the file the boundary holds at its peak: %.2f\n",
              (boundary_peak - core_peak) / file_mib);
  close(lifeline);
  wait(nullptr);
  return 0;
}
