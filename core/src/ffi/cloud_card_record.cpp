#include "ffi/message_records.hpp"

namespace tavrin_core::ffi {

std::optional<FfiCloudCard> cloud_card_of(const std::optional<std::string>& /*context*/) {
  return std::nullopt;
}

}  // namespace tavrin_core::ffi
