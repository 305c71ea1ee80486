/*
 * Turns the context text of a message into a cloud card record. CloudCard does the parsing; its
 * fields are then moved into the record, and the share details follow when the card has them.
 */
#include "ffi/message_records.hpp"
#include "models/cloud_card.hpp"

namespace tavrin_core::ffi {

// An unreadable or foreign context is a message without a card, never an error.
std::optional<FfiCloudCard> cloud_card_of(const std::optional<std::string>& context) {
  auto card = models::CloudCard::aus_context(context);
  if (!card) return std::nullopt;
  FfiCloudCard record{.item_type = std::move(card->item_type),
                      .item_id = card->item_id,
                      .name = std::move(card->name),
                      .owner_id = card->owner_id,
                      .mime_type = std::move(card->mime_type),
                      .size = card->size,
                      .has_thumbnail = card->has_thumbnail};
  // Without a share these three fields keep the defaults the record was built with.
  if (card->share) {
    record.share_kind = std::move(card->share->kind);
    record.permission = std::move(card->share->permission);
    record.expires_at = std::move(card->share->expires_at);
  }
  return record;
}

}  // namespace tavrin_core::ffi
