#pragma once
// Scheduled messages: messages the server sends at a chosen time, with files
// uploaded ahead (staged) and named when the schedule is created.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/message.hpp"

namespace tavrin_core::models {

struct ScheduledMessage {
  std::int64_t id = 0;
  std::int64_t conversation_id = 0;
  std::int64_t user_id = 0;
  MessageType type = MessageType::Unknown;
  std::optional<std::string> body;
  std::optional<std::int64_t> reply_to_id;
  std::vector<Mention> mentions;
  std::vector<Attachment> attachments;  // the form of a sent message's attachments
  std::int64_t scheduled_at = 0;        // Unix seconds
  std::string status;                   // as the server spells it ("failed", ...)
  std::optional<std::int64_t> sent_message_id;
  std::string created_at;
  friend bool operator==(const ScheduledMessage&, const ScheduledMessage&) = default;
};

// A file uploaded ahead for a scheduled message. Travels both ways, so the
// waveform stays the base64 text the server sent and goes back unchanged.
struct StagedAttachment {
  std::string filename;  // the server's name for the staged file
  std::string original_name;
  std::optional<std::string> caption;
  std::optional<std::string> thumb_filename;
  std::string mime_type;
  std::int64_t size = 0;
  std::optional<std::int64_t> width;
  std::optional<std::int64_t> height;
  std::optional<std::string> waveform_b64;
  friend bool operator==(const StagedAttachment&, const StagedAttachment&) = default;
};

// The JSON object a request carries for one staged attachment: "width" and
// "height" always (null when none), the optional texts only when present.
json::Json to_json(const StagedAttachment& attachment);

}  // namespace tavrin_core::models

namespace tavrin_core::json {

template <>
struct Record<models::ScheduledMessage> {
  using S = models::ScheduledMessage;
  static constexpr std::string_view name = "ScheduledMessage";
  static constexpr auto fields = std::make_tuple(
      field("id", &S::id, de_flexible_i64).or_default(),
      field("conversation_id", &S::conversation_id, de_flexible_i64).or_default(),
      field("user_id", &S::user_id, de_flexible_i64).or_default(),
      field("type", &S::type, models::read_message_type).or_default(+[] {
        return models::MessageType::Unknown;
      }),
      field("body", &S::body).or_default(),
      field("reply_to_id", &S::reply_to_id, de_flexible_i64_opt).or_default(),
      field("mentions", &S::mentions, de_vec_or_default<models::Mention>).or_default(),
      field("attachments", &S::attachments, de_vec_or_default<models::Attachment>).or_default(),
      field("scheduled_at", &S::scheduled_at, de_flexible_i64).or_default(),
      field("status", &S::status).or_default(),
      field("sent_message_id", &S::sent_message_id, de_flexible_i64_opt).or_default(),
      field("created_at", &S::created_at).or_default());
};

template <>
struct Record<models::StagedAttachment> {
  using A = models::StagedAttachment;
  static constexpr std::string_view name = "StagedAttachment";
  static constexpr auto fields = std::make_tuple(
      field("filename", &A::filename), field("original_name", &A::original_name).or_default(),
      field("caption", &A::caption).or_default(),
      field("thumb_filename", &A::thumb_filename).or_default(),
      field("mime_type", &A::mime_type).or_default(),
      field("size", &A::size, de_flexible_i64).or_default(),
      field("width", &A::width, de_flexible_i64_opt).or_default(),
      field("height", &A::height, de_flexible_i64_opt).or_default(),
      field("waveform_b64", &A::waveform_b64).or_default());
};

}  // namespace tavrin_core::json
