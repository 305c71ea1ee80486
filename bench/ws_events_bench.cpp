// Live events decoded and delivered per second over loopback, beside a bare
// Beast client that only reads the same frames. Prints events/s for both and
// the ratio engine rate / bare rate.
#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "live_frames.hpp"
#include "net/ws/service.hpp"
#include "ratio_reporter.hpp"
#include "server/stand_in_server.hpp"

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace asio = boost::asio;
using tavrin_core::net::ws::WsEvent;
using namespace tavrin_bench::live;

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_EngineDecodeDeliver(benchmark::State& state) { run_core_engine(state, fixture()); }

// Reads whole messages and counts them; no JSON is looked at.
void BM_BareBeastRead(benchmark::State& state) {
  auto& f = fixture();
  std::atomic<std::int64_t> events{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::thread reader([&] {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws(io);
    asio::ip::tcp::resolver resolver(io);
    const auto endpoints = resolver.resolve("127.0.0.1", std::to_string(f.server.port()));
    ws.next_layer().connect(endpoints);
    ws.next_layer().socket().set_option(asio::ip::tcp::no_delay(true));
    ws.handshake("127.0.0.1", "/ws?token=t0k");
    beast::flat_buffer buffer;
    ws.read(buffer);  // greeting
    buffer.clear();
    ready = true;
    while (!stop.load()) {
      beast::error_code ec;
      ws.read(buffer, ec);
      if (ec) break;
      benchmark::DoNotOptimize(buffer.size());
      buffer.clear();
      events.fetch_add(kEventsPerFrame, std::memory_order_release);
    }
    beast::error_code ignored;
    ws.next_layer().socket().close(ignored);
  });
  while (!ready.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::int64_t target = 0;
  for (auto _ : state) {
    target += kEventsPerIteration;
    push_frames(f);
    wait_for(events, target);
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
  stop = true;
  f.server.drop_live_connections();
  reader.join();
  f.server.live_log().wait_for_connected(0, std::chrono::seconds(10));
}

BENCHMARK(BM_BareBeastRead)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EngineDecodeDeliver)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter("engine events/s / bare read events/s", "BM_BareBeastRead",
                                  "BM_EngineDecodeDeliver"));
}
