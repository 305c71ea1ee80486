/*
 * Describes the answers of the scheduled-message actions as plain structs and tells the JSON layer
 * how to fill them. Each struct is paired with a Record specialization further down, whose field
 * table ties a JSON key to a member and names the default or special reader for it. A member added
 * to a struct needs an entry in that table too, or decoding leaves it untouched.
 */
#pragma once
// The answers of the scheduled-message actions.
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/scheduled.hpp"

namespace tavrin_core::api::responses {

// The answer to "scheduled_messages".
struct ScheduledMessagesResponse {
  std::vector<models::ScheduledMessage> scheduled;
  friend bool operator==(const ScheduledMessagesResponse&,
                         const ScheduledMessagesResponse&) = default;
};

// The answer to "schedule_create" and "schedule_update".
struct ScheduledMessageResponse {
  models::ScheduledMessage scheduled;
  friend bool operator==(const ScheduledMessageResponse&,
                         const ScheduledMessageResponse&) = default;
};

// The answer to "schedule_cancel"; none counts as not cancelled.
struct ScheduleCancelResponse {
  // Testing the optional alone only tells whether a value came: an engaged false still means not
  // cancelled, so the value itself must be looked at.
  std::optional<bool> canceled;
  friend bool operator==(const ScheduleCancelResponse&, const ScheduleCancelResponse&) = default;
};

// The answer to "schedule_upload_finalize".
struct ScheduleUploadFinalizeResponse {
  models::StagedAttachment attachment;
  friend bool operator==(const ScheduleUploadFinalizeResponse&,
                         const ScheduleUploadFinalizeResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::ScheduledMessagesResponse> {
  using R = api::responses::ScheduledMessagesResponse;
  static constexpr std::string_view name = "ScheduledMessagesResponse";
  // An answer without the list reads as an empty list, not as an error.
  static constexpr auto fields = std::make_tuple(field("scheduled", &R::scheduled).or_default());
};

template <>
struct Record<api::responses::ScheduledMessageResponse> {
  using R = api::responses::ScheduledMessageResponse;
  static constexpr std::string_view name = "ScheduledMessageResponse";
  // No default, unlike the list above, so a missing message does not pass for a blank one.
  static constexpr auto fields = std::make_tuple(field("scheduled", &R::scheduled));
};

template <>
struct Record<api::responses::ScheduleCancelResponse> {
  using R = api::responses::ScheduleCancelResponse;
  static constexpr std::string_view name = "ScheduleCancelResponse";
  // The optional reader matches the optional member; with or_default an absent key leaves it at
  // none.
  static constexpr auto fields =
      std::make_tuple(field("canceled", &R::canceled, de_flexible_bool_opt).or_default());
};

template <>
struct Record<api::responses::ScheduleUploadFinalizeResponse> {
  using R = api::responses::ScheduleUploadFinalizeResponse;
  static constexpr std::string_view name = "ScheduleUploadFinalizeResponse";
  // No default here either: a blank attachment must not look like a staged one.
  static constexpr auto fields = std::make_tuple(field("attachment", &R::attachment));
};

}  // namespace tavrin_core::json
