#pragma once
// The floor of a live engine: a bare Beast client on the live endpoint that
// reads whole frames and, when asked, parses each with the JSON library (what
// any engine must do before it can deliver an event), counting their events.
#include <benchmark/benchmark.h>

#include <atomic>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>

#include <nlohmann/json.hpp>

#include "live_frames.hpp"

namespace tavrin_bench::live {

enum class BareWork { Read, ReadAndParse };

inline void run_bare_reader(benchmark::State& state, Fixture& f, BareWork work) {
  namespace beast = boost::beast;
  namespace asio = boost::asio;
  std::atomic<std::int64_t> events{0};
  std::atomic<bool> stop{false};
  std::atomic<bool> ready{false};
  std::thread reader([&] {
    asio::io_context io;
    beast::websocket::stream<beast::tcp_stream> ws(io);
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
      if (work == BareWork::ReadAndParse) {
        const auto bytes = buffer.cdata();
        const std::string_view text(static_cast<const char*>(bytes.data()), bytes.size());
        auto value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
        benchmark::DoNotOptimize(value);
      }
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

}  // namespace tavrin_bench::live
