// Message contexts from a hostile or broken server: the card reader never
// crashes or hangs, accepts only cloud items with a positive id, and accepts
// only what the strict document reader accepts.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "json/strict.hpp"
#include "models/cloud_card.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string context(reinterpret_cast<const char*>(data), size);
  const auto card = tavrin_core::models::CloudCard::aus_context(context);
  if (!card) return 0;
  if (card->kind != "cloud_item" || card->item_id <= 0) std::abort();
  if (!tavrin_core::json::parse_strict(context)) std::abort();
  // Reading is a pure function of the text.
  if (tavrin_core::models::CloudCard::aus_context(context) != card) std::abort();
  return 0;
}
