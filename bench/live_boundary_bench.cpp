// Live events per second through the whole path (server, engine, dispatch,
// the application's records, its listener) beside the engine alone with a
// listener in the core and beside a bare Beast client that reads and parses
// the same frames. Prints the rates and the ratios of the boundary's to both.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

#include "bare_live_reader.hpp"
#include "live_frames.hpp"
#include "net/ws/service.hpp"
#include "ratio_reporter.hpp"
#include "xbind/app_proxies.hpp"

namespace {

using namespace tavrin_bench::live;
using tavrin_core::net::ws::WsEvent;

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

// The application's listener touches the same as the core's.
class AppListener final : public tavrin_app::binding::FfiWsListener {
 public:
  std::atomic<std::int64_t> events{0};
  std::int64_t checksum = 0;
  void onMessage(tavrin_app::binding::FfiWsMessage message) override {
    checksum += message.messageId + static_cast<std::int64_t>(message.body.size());
    events.fetch_add(1, std::memory_order_release);
  }
  void onConnected() override {}
  void onDisconnected() override {}
  void onTyping(std::int64_t, std::int64_t, std::string) override {}
  void onRead(std::int64_t, std::int64_t) override {}
  void onReaction(std::int64_t, std::int64_t, std::int64_t, std::string, std::string) override {}
  void onMessageEdited(std::int64_t, std::int64_t, std::optional<std::string>) override {}
  void onMessageDeleted(std::int64_t, std::int64_t) override {}
  void onE2eMessage(std::int64_t, std::int64_t, std::int64_t) override {}
  void onThreadReply(std::int64_t, std::int64_t, std::int64_t) override {}
  void onChannelChanged(std::int64_t) override {}
  void onMessagePinned(std::int64_t, std::int64_t, std::string) override {}
  void onPresenceChanged(std::int64_t, bool) override {}
  void onDelivered(std::int64_t, std::int64_t, std::string) override {}
  void onConversationUpdated(std::int64_t, std::int64_t, std::string,
                             std::vector<std::string>) override {}
  void onConversationDeleted(std::int64_t, std::int64_t, std::string) override {}
  void onAccessRevoked(std::vector<std::int64_t>, std::string) override {}
  void onUserProfileUpdated(std::int64_t, std::string) override {}
  void onParticipantLeft(std::int64_t, std::int64_t, std::string) override {}
  void onRoleChanged(std::int64_t, std::int64_t, std::string, std::int64_t) override {}
  void onAdminTransferred(std::int64_t, std::int64_t, std::int64_t, std::string) override {}
};

void BM_CoreEngine(benchmark::State& state) { run_core_engine(state, fixture()); }

void BM_ThroughTheBoundary(benchmark::State& state) {
  auto& f = fixture();
  auto listener = std::make_shared<AppListener>();
  tavrin_app::binding::FfiWebSocket socket(f.server.live_url(), "t0k");
  socket.start(listener);
  pump(state, f, *listener);
  socket.stop();
  f.server.live_log().wait_for_connected(0, std::chrono::seconds(10));
}

void BM_BareReadParse(benchmark::State& state) {
  run_bare_reader(state, fixture(), BareWork::ReadAndParse);
}

BENCHMARK(BM_BareReadParse)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CoreEngine)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ThroughTheBoundary)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // Rates are inverse times: core time / boundary time is boundary rate / core rate.
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter(
          {{"boundary events/s / core events/s", "BM_CoreEngine", "BM_ThroughTheBoundary"},
           {"boundary events/s / bare read+parse events/s", "BM_BareReadParse",
            "BM_ThroughTheBoundary"}}));
}
