/*
 * Turns a message's context text into a cloud card in two stages: decode_cloud_card parses
 * strictly and reads the record, passing on the reason for a failure, and aus_context drops that
 * reason and applies the acceptance checks.
 */
#include "models/cloud_card.hpp"

#include "json/strict.hpp"
#include "utf8.hpp"

namespace tavrin_core::models {

Result<CloudCard, std::string> decode_cloud_card(std::string_view text) {
  auto document = json::parse_strict(text);
  if (!document) return fail(std::move(document).error());
  auto card = json::decode_value<CloudCard>(document.value());
  if (!card) return fail(std::move(card).error().message);
  return std::move(card).value();
}

std::optional<CloudCard> CloudCard::aus_context(const std::optional<std::string>& context) {
  if (!context || utf8::trim_white_space(*context).empty()) return std::nullopt;
  // The untrimmed text: only JSON white space may surround the document.
  auto card = decode_cloud_card(*context);
  if (!card) return std::nullopt;
  // A card without an item_id reads as 0 and is refused here, as is a negative id.
  if (card->kind != "cloud_item" || card->item_id <= 0) return std::nullopt;
  return std::move(card).value();
}

}  // namespace tavrin_core::models
