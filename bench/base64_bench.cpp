// Strict decoding (with its end-pointer check) against libsodium's bare decoder.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "base64.hpp"
#include "ratio_reporter.hpp"

namespace {

std::string sample_text() {
  std::vector<std::uint8_t> bytes(4096);
  // The cast keeps the low byte: i = 9 gives 279, stored as 23. As 31 is odd, every byte value
  // occurs. 4096 is 3 × 1365 + 1, so the text has 5464 characters and ends in two padding signs.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31);
  return tavrin_core::base64::encode(bytes, tavrin_core::base64::Form::StandardPadded);
}

void BM_CoreDecode(benchmark::State& state) {
  const std::string text = sample_text();
  for (auto _ : state) {
    auto bytes = tavrin_core::base64::decode(text, tavrin_core::base64::Form::StandardPadded);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_CoreDecode);

void BM_BareSodiumDecode(benchmark::State& state) {
  const std::string text = sample_text();
  // Base64 text is longer than its bytes (5464 against 4096), so its length is room enough. The
  // buffer is allocated once, outside the timed loop.
  std::vector<unsigned char> out(text.size());
  for (auto _ : state) {
    std::size_t written = 0;
    sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, nullptr,
                      sodium_base64_VARIANT_ORIGINAL);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_BareSodiumDecode);

}  // namespace

int main(int argc, char** argv) {
  return tavrin_bench::run_with_ratio(
      argc, argv, {"ratio core/bare (time per decode)", "BM_CoreDecode", "BM_BareSodiumDecode"});
}
