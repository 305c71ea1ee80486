// Every lenient reader over arbitrary JSON: none may throw or crash.
#include <cstdint>
#include <string_view>

#include "json/flex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tavrin_core::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a failed parse comes back as a discarded value, which is skipped here.
  if (value.is_discarded()) return 0;
  const auto visit = [](const Json& v) {
    (void)flex_i64(v);
    (void)flex_bool(v);
    (void)de_flexible_i64_vec_opt(v);
    (void)de_flexible_f64_opt(v);
    (void)de_string_or_default(v);
    (void)de_optional_b64_bytes(v);
  };
  visit(value);
  // Elements of an array or member values of an object, one level down, so the readers also meet
  // values taken out of a container.
  if (value.is_structured())
    for (const auto& element : value) visit(element);
  return 0;
}
