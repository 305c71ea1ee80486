/*
 * Converts scheduled messages for the application and staged attachments in both directions. A
 * staged attachment goes out through to_ffi and returns through from_ffi when a message is
 * scheduled, so these two have to mirror each other field by field. The functions hold no state
 * and consume their arguments.
 */
#include "ffi/scheduled_records.hpp"

#include <string>
#include <utility>

#include "ffi/message_records.hpp"
#include "ffi/record_lists.hpp"

namespace tavrin_core::ffi {

// Mentions stay behind: the application never reads them from a schedule.
FfiScheduledMessage to_ffi(models::ScheduledMessage scheduled) {
  // An absent body and an empty one both arrive as "", so the difference is lost here. Other
  // optional-looking values, such as reply_to_id and sent_message_id, are handed over without a
  // default of their own.
  return FfiScheduledMessage{.id = scheduled.id,
                             .conversation_id = scheduled.conversation_id,
                             .user_id = scheduled.user_id,
                             .kind = std::string(models::wire_name(scheduled.type)),
                             .body = std::move(scheduled.body).value_or(""),
                             .reply_to_id = scheduled.reply_to_id,
                             .attachments = to_ffi_list(std::move(scheduled.attachments)),
                             .scheduled_at = scheduled.scheduled_at,
                             .status = std::move(scheduled.status),
                             .sent_message_id = scheduled.sent_message_id,
                             .created_at = std::move(scheduled.created_at)};
}

// A field added here needs its counterpart in from_ffi; otherwise it reaches the application but
// is dropped on the way back to the server.
FfiStagedAttachment to_ffi(models::StagedAttachment staged) {
  return FfiStagedAttachment{.filename = std::move(staged.filename),
                             .original_name = std::move(staged.original_name),
                             .caption = std::move(staged.caption),
                             .thumb_filename = std::move(staged.thumb_filename),
                             .mime_type = std::move(staged.mime_type),
                             .size = staged.size,
                             .width = staged.width,
                             .height = staged.height,
                             .waveform_b64 = std::move(staged.waveform_b64)};
}

// Nothing is checked or defaulted, so whatever the application changed in the record goes into the
// schedule request as it stands.
models::StagedAttachment from_ffi(FfiStagedAttachment staged) {
  return models::StagedAttachment{.filename = std::move(staged.filename),
                                  .original_name = std::move(staged.original_name),
                                  .caption = std::move(staged.caption),
                                  .thumb_filename = std::move(staged.thumb_filename),
                                  .mime_type = std::move(staged.mime_type),
                                  .size = staged.size,
                                  .width = staged.width,
                                  .height = staged.height,
                                  .waveform_b64 = std::move(staged.waveform_b64)};
}

}  // namespace tavrin_core::ffi
