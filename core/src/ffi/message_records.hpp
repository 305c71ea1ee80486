#pragma once
// Wire messages and their companions as the records the application gets.
// The conversions consume the wire values, never fail and never reorder.
#include <optional>
#include <vector>

#include "api/responses/message_responses.hpp"
#include "models/activity.hpp"
#include "models/message.hpp"
#include "models/search_result.hpp"
#include "xbind/core_types.hpp"

namespace tavrin_core::ffi {

FfiMessage to_ffi(models::Message message);
FfiAttachment to_ffi(models::Attachment attachment);
FfiSearchResult to_ffi(models::SearchResult hit);
FfiReadStatus to_ffi(api::responses::ReadStatusEntry entry);
FfiLinkPreview to_ffi(api::responses::LinkPreview preview);
FfiActivity to_ffi(models::Activity activity);

// The card a message's context describes, when it describes one.
std::optional<FfiCloudCard> cloud_card_of(const std::optional<std::string>& context);

}  // namespace tavrin_core::ffi
