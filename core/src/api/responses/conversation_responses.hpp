/*
 * Value types for conversation, channel and user-list answers, each paired with a Record
 * specialization that ties JSON keys to members. The structs own their data and offer nothing but
 * memberwise equality. The specializations set the strictness: a list marked or_default may be
 * missing and then stays empty, while a single conversation object has to be there or the answer
 * fails.
 */
#pragma once
// The answers of the conversation, channel and user-list actions.
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

#include "json/flex.hpp"
#include "json/record.hpp"
#include "models/conversation.hpp"

namespace tavrin_core::api::responses {

// The answer to "conversations" and "archived_conversations".
struct ConversationsResponse {
  std::vector<models::Conversation> conversations;
  // nullopt means the answer carried no list at all. It compares unequal to an engaged empty list,
  // so a caller can tell "not reported" from "nobody".
  std::optional<std::vector<std::int64_t>> online_ids;
  friend bool operator==(const ConversationsResponse&, const ConversationsResponse&) = default;
};

// The answer to "users" and "blocked_users".
struct AdminUsersResponse {
  std::vector<models::UserInfo> users;
  friend bool operator==(const AdminUsersResponse&, const AdminUsersResponse&) = default;
};

// The answer to "channel_create" and "channel_update".
struct ChannelResponse {
  models::Conversation channel;
  friend bool operator==(const ChannelResponse&, const ChannelResponse&) = default;
};

// The answer to "conversation_create".
struct ConversationCreateResponse {
  models::Conversation conversation;
  friend bool operator==(const ConversationCreateResponse&,
                         const ConversationCreateResponse&) = default;
};

}  // namespace tavrin_core::api::responses

namespace tavrin_core::json {

template <>
struct Record<api::responses::ConversationsResponse> {
  using R = api::responses::ConversationsResponse;
  static constexpr std::string_view name = "ConversationsResponse";
  // An answer of {} is accepted: conversations is then empty and online_ids nullopt.
  static constexpr auto fields =
      std::make_tuple(field("conversations", &R::conversations).or_default(),
                      field("online_ids", &R::online_ids, de_flexible_i64_vec_opt).or_default());
};

template <>
struct Record<api::responses::AdminUsersResponse> {
  using R = api::responses::AdminUsersResponse;
  static constexpr std::string_view name = "AdminUsersResponse";
  // Absence gives an empty list, but null fails because the member is a vector, not an optional.
  static constexpr auto fields = std::make_tuple(field("users", &R::users).or_default());
};

template <>
struct Record<api::responses::ChannelResponse> {
  using R = api::responses::ChannelResponse;
  static constexpr std::string_view name = "ChannelResponse";
  // Without or_default the key is required, so a missing channel fails the answer instead of
  // yielding a blank conversation.
  static constexpr auto fields = std::make_tuple(field("channel", &R::channel));
};

template <>
struct Record<api::responses::ConversationCreateResponse> {
  using R = api::responses::ConversationCreateResponse;
  static constexpr std::string_view name = "ConversationCreateResponse";
  // Required like the channel above: a successful parse means a conversation object was really
  // sent.
  static constexpr auto fields = std::make_tuple(field("conversation", &R::conversation));
};

}  // namespace tavrin_core::json
