// JSON from a hostile server read in pieces: no crash at any split, and a
// text the library's own reader takes is taken whole, wherever it is cut.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "json/stream_reader.hpp"

namespace {

using tavrin_core::json::StreamHandler;
using tavrin_core::json::StreamReader;

class Counting final : public StreamHandler {
 public:
  bool begin_object() override { return ++depth_ > 0; }
  bool end_object() override { return depth_-- > 0; }
  bool begin_array() override { return ++depth_ > 0; }
  bool end_array() override { return depth_-- > 0; }
  std::size_t string_limit(bool is_key) override { return is_key ? 8 : 64; }
  bool key(std::string_view text, bool whole) override { return check(text, whole, 8); }
  bool string(std::string_view text, bool whole) override { return check(text, whole, 64); }
  bool scalar(std::string_view text) override { return !text.empty(); }

 private:
  static bool check(std::string_view text, bool whole, std::size_t limit) {
    // A string past its limit comes without its text.
    if (text.size() > limit || (!whole && !text.empty())) std::abort();
    return true;
  }
  long depth_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = text.empty() ? 0 : data[0] % (text.size() + 1);
  Counting handler;
  StreamReader reader(handler, 64);
  const bool read =
      reader.feed(text.substr(0, cut)) && reader.feed(text.substr(cut)) && reader.finish();
  // The library skips a byte-order mark and stops at a NUL; no depth bound.
  const bool plain = !text.starts_with("\xEF\xBB\xBF") && text.find('\0') == std::string_view::npos;
  if (plain && !read && reader.error().find("nesting") == std::string::npos &&
      reader.error().find("number too long") == std::string::npos && nlohmann::json::accept(text))
    std::abort();
  return 0;
}
