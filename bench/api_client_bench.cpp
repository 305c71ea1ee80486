// One kept-alive GET through the core's request path against a bare libcurl
// easy handle doing the same request, both against the stand-in server.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <memory>
#include <string>

#include "net/api_client.hpp"
#include "ratio_reporter.hpp"
#include "server/stand_in_server.hpp"

namespace {

using namespace tavrin_core::net::api_client;

// Built on the first call and kept until the process ends, so both benchmarks talk to the same
// instance.
tavrin_test::StandInServer& server() {
  static tavrin_test::StandInServer instance;
  return instance;
}

void prepare() {
  // The library enters a benchmark function several times while it settles the iteration count;
  // the static's initialiser registers the user and the action on the first entry alone.
  static const bool ready = [] {
    server().state().add_user({.username = "bench", .display_name = "Bench", .token = "tok"});
    server().actions().add("messenger-external", "ping",
                           {true, [](tavrin_test::ActionContext&) {
                              return tavrin_test::ActionResult::ok({{"pong", true}, {"n", 42}});
                            }});
    return true;
  }();
  (void)ready;
}

void BM_CoreCallValue(benchmark::State& state) {
  prepare();
  const ApiClient api = ApiClient::with_token(server().base_url(), "tok");
  for (auto _ : state) {
    auto data = api.call_value(false, "ping", "messenger-external", {{"conversation_id", "7"}},
                               std::nullopt, true);
    if (!data) state.SkipWithError("request failed");
    benchmark::DoNotOptimize(data);
  }
}
// Wall-clock time, because a request mostly waits on the socket and this thread's CPU time would
// leave that out.
BENCHMARK(BM_CoreCallValue)->UseRealTime();

// libcurl may hand over one response in several pieces, so each is appended. Returning any other
// number than the bytes received would abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The same exchange done by hand: one reused easy handle, same headers, then
// the JSON parse that the core also does.
void BM_BareCurl(benchmark::State& state) {
  prepare();
  // The handle keeps its connection open between transfers, so later iterations skip the TCP
  // connect.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  const std::string url =
      server().base_url() + "/api.php?mod=messenger-external/ping&area=frontend&conversation_id=7";
  // libcurl keeps only the pointer to this list, so it must live until the last transfer and is
  // freed after the loop.
  curl_slist* headers = curl_slist_append(nullptr, "Accept-Language: de");
  headers = curl_slist_append(headers, "Authorization: Bearer tok");
  std::string body;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "gzip");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    // The callback only appends: without this the second reply would follow the first and the text
    // would no longer be one JSON document.
    body.clear();
    if (curl_easy_perform(curl.get()) != CURLE_OK) state.SkipWithError("request failed");
    auto value = Json::parse(body);
    benchmark::DoNotOptimize(value);
  }
  curl_slist_free_all(headers);
}
BENCHMARK(BM_BareCurl)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return tavrin_bench::run_with_ratio(
      argc, argv, {"ratio core/bare (time per GET)", "BM_CoreCallValue", "BM_BareCurl"});
}
