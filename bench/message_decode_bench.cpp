// A page of 50 messages (attachments of every kind, reactions, replies,
// mentions, threads) read into wire records, against the bare JSON parse of
// the same text.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

#include "api/responses/message_responses.hpp"
#include "json/record.hpp"
#include "message_page.hpp"
#include "ratio_reporter.hpp"

namespace {

using tavrin_bench::Json;
using tavrin_bench::page_text;

void check_fixture(const std::string& text) {
  auto decoded =
      tavrin_core::json::decode_text<tavrin_core::api::responses::MessagesResponse>(text);
  if (!decoded || decoded->messages.size() != 50) std::abort();
}

void BM_RecordsFromText(benchmark::State& state) {
  const std::string text = page_text();
  check_fixture(text);
  for (auto _ : state) {
    // As the REST path reads an answer: the parsed value is given up.
    Json value = Json::parse(text);
    auto page = tavrin_core::json::decode_value<tavrin_core::api::responses::MessagesResponse>(
        std::move(value));
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_RecordsFromText);

void BM_BareParse(benchmark::State& state) {
  const std::string text = page_text();
  for (auto _ : state) {
    Json value = Json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareParse);

// The record step alone, for profiling: the parsed value read into records.
void BM_RecordsFromParsedValue(benchmark::State& state) {
  const Json value = Json::parse(page_text());
  for (auto _ : state) {
    auto page =
        tavrin_core::json::decode_value<tavrin_core::api::responses::MessagesResponse>(value);
    benchmark::DoNotOptimize(page);
  }
}
BENCHMARK(BM_RecordsFromParsedValue);

}  // namespace

int main(int argc, char** argv) {
  // Single-threaded: the processor-time ratio holds on a busy machine.
  return tavrin_bench::run_with_ratio(
      argc, argv,
      tavrin_bench::RatioReporter({{"ratio decode/parse (50-message page, text to records)",
                                    "BM_RecordsFromText", "BM_BareParse", true}}));
}
