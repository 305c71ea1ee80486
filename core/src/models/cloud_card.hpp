#pragma once
// The card of a file-cloud item that a chat message carries in its context
// text. The context is a JSON document of its own, read strictly: a repeated
// key, a byte-order mark or trailing text make it unreadable, and an
// unreadable or foreign context simply gives no card.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "result.hpp"

namespace tavrin_core::models {

// How the item was shared into the chat.
struct CloudCardShare {
  std::string kind;
  std::string permission;
  std::optional<std::string> expires_at;
  friend bool operator==(const CloudCardShare&, const CloudCardShare&) = default;
};

struct CloudCard {
  std::string kind;
  std::int64_t v = 0;
  std::string item_type;
  std::int64_t item_id = 0;
  std::string name;
  std::int64_t owner_id = 0;
  std::optional<std::string> mime_type;
  std::optional<std::int64_t> size;
  bool has_thumbnail = false;
  std::optional<CloudCardShare> share;
  friend bool operator==(const CloudCard&, const CloudCard&) = default;

  // The card a message context describes: none for an absent or blank
  // context, an unreadable document, a kind other than "cloud_item" or an
  // item id that is not positive. Never reports why.
  static std::optional<CloudCard> aus_context(const std::optional<std::string>& context);
};

// The whole text read as one card document, without the acceptance checks of
// aus_context; the reason when it is unreadable.
Result<CloudCard, std::string> decode_cloud_card(std::string_view text);

}  // namespace tavrin_core::models

namespace tavrin_core::json {

template <>
struct Record<models::CloudCardShare> {
  using R = models::CloudCardShare;
  static constexpr std::string_view name = "CloudCardShare";
  static constexpr auto fields = std::make_tuple(field("kind", &R::kind).or_default(),
                                                 field("permission", &R::permission).or_default(),
                                                 field("expires_at", &R::expires_at).or_default());
};

template <>
struct Record<models::CloudCard> {
  using R = models::CloudCard;
  static constexpr std::string_view name = "CloudCard";
  static constexpr auto fields = std::make_tuple(
      field("kind", &R::kind).or_default(), field("v", &R::v, de_flexible_i64).or_default(),
      field("item_type", &R::item_type).or_default(),
      field("item_id", &R::item_id, de_flexible_i64).or_default(),
      field("name", &R::name).or_default(),
      field("owner_id", &R::owner_id, de_flexible_i64).or_default(),
      field("mime_type", &R::mime_type).or_default(),
      field("size", &R::size, de_flexible_i64_opt).or_default(),
      field("has_thumbnail", &R::has_thumbnail, de_flexible_bool).or_default(),
      field("share", &R::share).or_default());
};

}  // namespace tavrin_core::json
